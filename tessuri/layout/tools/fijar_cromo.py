#!/usr/bin/env python3
"""Records Chromium's boxes in the layout fixtures.

    tools/fijar_cromo.py                 # every tests/data/*.json
    tools/fijar_cromo.py a.json b.json   # only these

Each fixture holds a viewport and a tree of nodes: "css" (declarations on a
`display:flex; box-sizing:border-box; position:relative` element), "hijos"
(children) and, for a measured leaf, "cajas" {k, a, h}: k inline blocks of
a x h that wrap (font-size 0, vertical-align top). The tree is written as
HTML, laid out by headless Chromium, and every node gets "caja": [x, y,
width, height], its border box relative to its parent's, unrounded. A node
Chromium gives no box (display none, or inside one) records zeros. A fixture
marked "a_mano" (boxes worked out by hand) loses the mark once recorded.
"""
import html
import json
import os
import pathlib
import re
import subprocess
import sys
import tempfile

DATOS = pathlib.Path(__file__).resolve().parent.parent / "tests" / "data"

ESTILO_BASE = """
html, body { margin: 0; padding: 0; }
div { display: flex; box-sizing: border-box; position: relative; border: 0 solid; }
#vp { display: block; }
.hoja { display: block; font-size: 0; }
.hoja > span { display: inline-block; vertical-align: top; }
"""

# Walks every node in preorder and writes its box next to its parent's.
GUION = """
const v = [];
for (const el of document.querySelectorAll('[data-i]')) {
  if (el.getClientRects().length === 0) { v.push([0, 0, 0, 0]); continue; }
  const r = el.getBoundingClientRect();
  const p = el.parentElement;
  const q = p.getClientRects().length === 0 ? {x: r.x, y: r.y} : p.getBoundingClientRect();
  v.push([r.x - q.x, r.y - q.y, r.width, r.height]);
}
document.getElementById('out').textContent = JSON.stringify(v);
"""


def declaraciones(css):
    return "; ".join(f"{k}: {v}" for k, v in css.items())


def escribir_nodo(nodo, cuenta, partes):
    i = cuenta[0]
    cuenta[0] += 1
    css = dict(nodo.get("css", {}))
    cajas = nodo.get("cajas")
    clase = ""
    if cajas is not None:
        if nodo.get("hijos"):
            raise ValueError(f"nodo {i}: una hoja medida no tiene hijos")
        if css.get("display") != "none":
            css.pop("display", None)
            clase = ' class="hoja"'
    partes.append(f'<div data-i="{i}"{clase} style="{html.escape(declaraciones(css))}">')
    if cajas is not None:
        caja = f'<span style="width: {cajas["a"]}px; height: {cajas["h"]}px"></span>'
        partes.append(" ".join([caja] * int(cajas["k"])))
    for h in nodo.get("hijos", []):
        escribir_nodo(h, cuenta, partes)
    partes.append("</div>")


def pagina(fixture):
    w, h = fixture["viewport"]
    partes = [f'<div id="vp" style="width: {w}px; height: {h}px">']
    escribir_nodo(fixture["arbol"], [0], partes)
    partes.append("</div>")
    return ("<!doctype html><html><head><meta charset=utf-8><style>" + ESTILO_BASE +
            "</style></head><body>" + "".join(partes) +
            '<pre id="out"></pre><script>' + GUION + "</script></body></html>")


def cromo(pagina_html, viewport):
    with tempfile.TemporaryDirectory(prefix="fijar-cromo-") as tmp:
        ruta = pathlib.Path(tmp) / "fixture.html"
        ruta.write_text(pagina_html, encoding="utf-8")
        w, h = viewport
        args = ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                "--disable-background-networking", f"--user-data-dir={tmp}/perfil",
                "--force-device-scale-factor=1", f"--window-size={int(w) + 100},{int(h) + 100}",
                "--dump-dom", ruta.as_uri()]
        r = subprocess.run(args, capture_output=True, text=True, timeout=120)
    if r.returncode != 0:
        raise RuntimeError(f"chromium salio con {r.returncode}: {r.stderr[-2000:]}")
    m = re.search(r'<pre id="out">(.*?)</pre>', r.stdout, re.S)
    if not m or not m.group(1):
        raise RuntimeError("chromium no dejo las cajas en la pagina")
    return json.loads(html.unescape(m.group(1)))


def poner_cajas(nodo, cajas, cuenta):
    nodo["caja"] = cajas[cuenta[0]]
    cuenta[0] += 1
    for h in nodo.get("hijos", []):
        poner_cajas(h, cajas, cuenta)
    # The box reads best next to the declarations, before the children.
    orden = ["css", "cajas", "caja", "hijos"]
    for k in sorted(nodo, key=lambda k: orden.index(k) if k in orden else len(orden)):
        nodo[k] = nodo.pop(k)


def volcar(v, sangria=0):
    """JSON with one node per block and each css, cajas and caja on one line."""
    pad = "  " * sangria
    if isinstance(v, dict) and "hijos" not in v and not any(isinstance(x, (dict, list)) for x in v.values()):
        return json.dumps(v)
    if isinstance(v, list) and not any(isinstance(x, (dict, list)) for x in v):
        return json.dumps(v)
    if isinstance(v, dict):
        dentro = [f'{pad}  {json.dumps(k)}: {volcar(x, sangria + 1)}' for k, x in v.items()]
        return "{\n" + ",\n".join(dentro) + "\n" + pad + "}"
    if isinstance(v, list):
        dentro = [pad + "  " + volcar(x, sangria + 1) for x in v]
        return "[\n" + ",\n".join(dentro) + "\n" + pad + "]"
    return json.dumps(v)


def fijar(ruta):
    fixture = json.loads(ruta.read_text(encoding="utf-8"))
    cajas = cromo(pagina(fixture), fixture["viewport"])
    poner_cajas(fixture["arbol"], cajas, [0])
    # Boxes worked out by hand are now Chromium's own.
    fixture.pop("a_mano", None)
    tmp = ruta.with_suffix(".json.tmp")
    tmp.write_text(volcar(fixture) + "\n", encoding="utf-8")
    os.replace(tmp, ruta)


def main(argv):
    rutas = [pathlib.Path(a) for a in argv] or sorted(DATOS.glob("*.json"))
    for ruta in rutas:
        fijar(ruta)
        print(f"{ruta.name}: listo")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
