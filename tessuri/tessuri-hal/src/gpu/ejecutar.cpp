// Running command buffers: copies, render passes and compute passes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fmt/format.h>
#include <vector>

#include "gpu/carriles.hpp"
#include "gpu/copiar_fila.hpp"
#include "gpu/formatos.hpp"
#include "gpu/internos.hpp"
#include "gpu/rasterizar.hpp"

namespace tessuri_hal::gpu::detalle {

// Reduces each side to a start pointer and a stride, then gives both to copiar_filas with the same
// row length; hacia_textura only decides which pair comes first, as the destination.
void copiar_imagen(std::byte* bytes, const ImageDataLayout& l, TextureImpl& t, Origin3d o, Extent3d size,
                   bool hacia_textura) {
  const size_t bpt = bytes_por_texel(t.formato);
  const size_t fila = size_t{size.width} * bpt;
  // Without bytes_per_row the buffer's rows are taken as tightly packed: 100 texels of Rgba8Unorm
  // give a stride of 400 bytes.
  const size_t paso = l.bytes_per_row.value_or(static_cast<uint32_t>(fila));
  std::byte* externo = bytes + l.offset;
  // Rows advance by the texture's own stride, columns by texel size. Origin (3, 2) in an
  // Rgba8Unorm texture with 1024-byte rows starts at 2 × 1024 + 3 × 4 = 2060.
  std::byte* texel = t.memoria.datos.get() + size_t{o.y} * t.bytes_por_fila + o.x * bpt;
  if (hacia_textura) copiar_filas(texel, t.bytes_por_fila, externo, paso, fila, size.height);
  else copiar_filas(externo, paso, texel, t.bytes_por_fila, fila, size.height);
}

// Packed 8-bit texels with red and blue exchanged: the swap-chain road.
void intercambiar_rojo_azul_(const uint32_t* origen, std::byte* destino, uint32_t n) {
  intercambiar_rojo_azul_filas(origen, destino, n);
}

namespace {

// State gathered while ejecutar walks the commands, read by each draw or dispatch. The raw
// pointers lead into the command list and to bind groups its commands hold, so that list must stay
// unchanged while a Pase is in use; the pipelines are held by shared ownership.
struct Pase {
  const CmdPaseRender* render = nullptr;
  std::shared_ptr<RenderPipelineImpl> pipeline_r;
  std::shared_ptr<ComputePipelineImpl> pipeline_c;
  std::array<const BindGroupImpl*, 4> grupos{};
  std::array<const CmdVertexBuffer*, 8> vertex{};
  Rect scissor;
  Viewport viewport;
  Color constante;
};

// Encodes the colour once, fills the first row texel by texel and copies that row to the others. f
// sets the encoding but the step comes from the texture's own format, so both need the same texel
// size.
void llenar(TextureImpl& t, TextureFormat f, const Rgba& c) {
  const size_t bpt = bytes_por_texel(t.formato);
  // Sixteen bytes hold the widest format codificar writes, Rgba32Float.
  std::byte texel[16];
  codificar(texel, f, c);
  std::byte* fila0 = t.memoria.datos.get();
  for (uint32_t x = 0; x < t.ancho; ++x) std::memcpy(fila0 + x * bpt, texel, bpt);
  for (uint32_t y = 1; y < t.alto; ++y) std::memcpy(fila0 + y * t.bytes_por_fila, fila0, t.bytes_por_fila);
}

// Weight of one side of the blend for one channel, 0 to 3 for red, green, blue and alpha. Src and
// Dst take the channel itself, so for canal 3 they equal the alpha factors.
float factor(BlendFactor f, const Rgba& s, const Rgba& d, const Color& k, int canal) {
  switch (f) {
    case BlendFactor::Zero: return 0;
    case BlendFactor::One: return 1;
    case BlendFactor::Src: return s[canal];
    case BlendFactor::OneMinusSrc: return 1 - s[canal];
    case BlendFactor::SrcAlpha: return s[3];
    case BlendFactor::OneMinusSrcAlpha: return 1 - s[3];
    case BlendFactor::Dst: return d[canal];
    case BlendFactor::OneMinusDst: return 1 - d[canal];
    case BlendFactor::DstAlpha: return d[3];
    case BlendFactor::OneMinusDstAlpha: return 1 - d[3];
    // With source alpha 0.75 and destination alpha 0.5 the colour channels get min(0.75, 0.5) =
    // 0.5; alpha gets 1.
    case BlendFactor::SrcAlphaSaturated: return canal == 3 ? 1 : std::min(s[3], 1 - d[3]);
    case BlendFactor::Constant: {
      const double kk[4] = {k.r, k.g, k.b, k.a};
      return static_cast<float>(kk[canal]);
    }
    case BlendFactor::OneMinusConstant: {
      const double kk[4] = {k.r, k.g, k.b, k.a};
      return static_cast<float>(1 - kk[canal]);
    }
  }
  return 0;
}

// Blends in plain floats without clamping; a result above 1 is left for the encoding of the
// target's format. The result goes to a separate r because factors for later channels still read
// the original s and d.
Rgba mezclar(const BlendState& b, const Rgba& s, const Rgba& d, const Color& k) {
  Rgba r{};  // an operation outside the enum leaves its channel at 0, never garbage
  for (int c = 0; c < 4; ++c) {
    const BlendComponent& comp = c == 3 ? b.alpha : b.color;
    const float fs = factor(comp.src_factor, s, d, k, c), fd = factor(comp.dst_factor, s, d, k, c);
    switch (comp.operation) {
      case BlendOperation::Add: r[c] = s[c] * fs + d[c] * fd; break;
      case BlendOperation::Subtract: r[c] = s[c] * fs - d[c] * fd; break;
      case BlendOperation::ReverseSubtract: r[c] = d[c] * fd - s[c] * fs; break;
      // Min and Max compare the raw values; the factors play no part.
      case BlendOperation::Min: r[c] = std::min(s[c], d[c]); break;
      case BlendOperation::Max: r[c] = std::max(s[c], d[c]); break;
    }
  }
  return r;
}

// Source over: colour × (1 or source alpha) + destination × (1 − source
// alpha), alpha × 1 + destination alpha × (1 − source alpha), added: the
// blends of premultiplied and straight layers.
bool sobre(const BlendState& b) {
  return (b.color.src_factor == BlendFactor::One || b.color.src_factor == BlendFactor::SrcAlpha) &&
         b.color.dst_factor == BlendFactor::OneMinusSrcAlpha && b.color.operation == BlendOperation::Add &&
         b.alpha.src_factor == BlendFactor::One && b.alpha.dst_factor == BlendFactor::OneMinusSrcAlpha &&
         b.alpha.operation == BlendOperation::Add;
}

// Per-draw state the coverage callback works with.
struct Dibujo {
  // Filled by dibujar before rasterizing and only read by cubrir, so bands on several threads can
  // share one instance.
  const Pase* pase;
  const RenderPipelineImpl* p;
  const Recursos* recursos;
  uint32_t n_targets = 0;
  // Per target: write straight into the texture (8-bit output into Rgba8Unorm, no blend, all channels).
  std::array<bool, 8> directo{};
  std::array<Texeles, 8> destino{};
};

// Scratch spans for targets that can't be written directly. They are per thread because bands of
// one draw may run cubrir at the same time, and they only grow, so later spans reuse the memory.
thread_local std::vector<uint32_t> tmp8[8];
thread_local std::vector<float> tmpf[8];

// Shades a run of n pixels starting at (x, y). It first picks where each target's output goes, the
// texture or a scratch span, then calls the fragment function once for the whole run, and last
// converts or blends the scratch spans into their textures.
void cubrir(void* ctx, uint32_t y, uint32_t x, uint32_t n, const float* valores, const float* paso) {
  const Dibujo& d = *static_cast<const Dibujo*>(ctx);
  const bool ocho = d.p->fs->salida != SalidaTipo::Float;
  const bool bgra = d.p->fs->salida == SalidaTipo::Bgra8;
  std::array<SalidaColor, 8> salidas{};
  for (uint32_t t = 0; t < d.n_targets; ++t) {
    if (ocho) {
      if (d.directo[t]) {
        // The fixed 4 bytes per texel hold because directo is set only for the two plain 8-bit
        // four-channel formats.
        salidas[t].rgba8 = reinterpret_cast<uint32_t*>(d.destino[t].fila(y) + size_t{x} * 4);
      } else {
        if (tmp8[t].size() < n) tmp8[t].resize(n);
        salidas[t].rgba8 = tmp8[t].data();
      }
    } else {
      if (tmpf[t].size() < size_t{n} * 4) tmpf[t].resize(size_t{n} * 4);
      salidas[t].rgba = tmpf[t].data();
    }
  }
  Fragmentos f{y, x, n, valores, paso};
  d.p->fs->funcion(f, *d.recursos, std::span<const SalidaColor>(salidas.data(), d.n_targets));
  for (uint32_t t = 0; t < d.n_targets; ++t) {
    // The fragment function has already put the final bytes in the texture.
    if (d.directo[t]) continue;
    const ColorTargetState& ts = d.p->targets[t];
    const Texeles& dst = d.destino[t];
    const size_t bpt = bytes_por_texel(dst.formato);
    std::byte* fila = dst.fila(y) + size_t{x} * bpt;
    // The output is 8-bit but in the opposite channel order to the target, so exchanging red and
    // blue is enough and the float conversion below is skipped.
    if (ocho && !ts.blend && ts.write_mask == ColorWrites::ALL &&
        dst.formato == (bgra ? TextureFormat::Rgba8Unorm : TextureFormat::Bgra8Unorm)) {
      intercambiar_rojo_azul_(salidas[t].rgba8, fila, n);
      continue;
    }
    // Source-over into Rgba8Unorm is blended a whole span at a time; the flag tells a colour
    // source factor of One from SrcAlpha. Other blends, partial write masks and other formats fall
    // to the loop below.
    if (ocho && !bgra && ts.blend && ts.write_mask == ColorWrites::ALL && dst.formato == TextureFormat::Rgba8Unorm &&
        sobre(*ts.blend)) {
      mezclar_sobre(ts.blend->color.src_factor == BlendFactor::One, salidas[t].rgba8, reinterpret_cast<uint8_t*>(fila), n);
      continue;
    }
    for (uint32_t i = 0; i < n; ++i) {
      Rgba s;
      if (ocho) {
        const uint32_t v = salidas[t].rgba8[i];
        // The lowest byte goes to channel 0. 0x80ff0000 unpacks to (0, 0, 1, 0.502); for Bgra8
        // output the swap then makes it red, (1, 0, 0, 0.502).
        s = {(v & 0xffu) / 255.0f, ((v >> 8) & 0xffu) / 255.0f, ((v >> 16) & 0xffu) / 255.0f, (v >> 24) / 255.0f};
        if (bgra) std::swap(s[0], s[2]);
      } else {
        std::memcpy(s.data(), salidas[t].rgba + size_t{i} * 4, 16);
      }
      std::byte* texel = fila + i * bpt;
      // The old texel is decoded only when a blend or a partial mask needs it.
      if (ts.blend || ts.write_mask != ColorWrites::ALL) {
        const Rgba viejo = decodificar(texel, dst.formato);
        if (ts.blend) s = mezclar(*ts.blend, s, viejo, d.pase->constante);
        // The mask applies after blending: bit 0 is red and bit 3 alpha, so a mask of 7 stores the
        // blended colour and keeps the old alpha.
        for (int c = 0; c < 4; ++c)
          if ((ts.write_mask & (1u << c)) == 0) s[c] = viejo[c];
      }
      codificar(texel, dst.formato, s);
    }
  }
}

// Runs trabajo over [0, n) shared out among the device's threads
// (`por_tramos`). The device is used from one thread at a time; one that
// finds the threads busy runs the work alone.
void en_tramos(DeviceImpl& dev, uint64_t n, uint64_t minimo, const std::function<void(uint64_t, uint64_t)>& trabajo) {
  // The lock is held until por_tramos returns. When it isn't obtained trabajo gets the whole range
  // in one call, so it must not rely on being split.
  std::unique_lock l(dev.obreros_m, std::try_to_lock);
  if (l.owns_lock())
    por_tramos(dev.obreros, n, minimo, trabajo);
  else
    trabajo(0, n);
}

// Draws of up to 12 shaded vertices, four separate triangles, are split into bands; 64 rows is the
// minimum handed to por_tramos.
constexpr uint64_t VERTICES_EN_BANDAS = 12, FILAS_POR_BANDA = 64;

// Prepares what cubrir reads, checks the vertex buffers, narrows the clip and sends the triangles
// to rasterizar_triangulo, which receives cubrir as its callback. A render pass and a render
// pipeline must already be set in pase.
void dibujar(DeviceImpl& dev, const Pase& pase, const CmdDraw& cmd) {
  const RenderPipelineImpl& p = *pase.pipeline_r;
  if (!p.fs) return;  // nothing to colour
  Recursos recursos;
  for (int i = 0; i < 4; ++i) recursos.grupos[i] = pase.grupos[i] ? &pase.grupos[i]->grupo : nullptr;
  Dibujo d{&pase, &p, &recursos};
  d.n_targets = static_cast<uint32_t>(p.targets.size());
  for (uint32_t t = 0; t < d.n_targets; ++t) {
    // Pipeline targets and pass attachments are matched by index, so the pass must have an
    // attachment for each target.
    const Adjunto& a = pase.render->adjuntos[t];
    d.destino[t] = a.textura->texeles(a.formato);
    // The layout the fragment function emits, when it emits 8-bit output; only a target in exactly
    // this format can take it without conversion.
    const TextureFormat propio = p.fs->salida == SalidaTipo::Bgra8 ? TextureFormat::Bgra8Unorm : TextureFormat::Rgba8Unorm;
    d.directo[t] = p.fs->salida != SalidaTipo::Float && a.formato == propio && !p.targets[t].blend &&
                   p.targets[t].write_mask == ColorWrites::ALL;
  }
  // Vertex buffers: every vertex and instance must lie inside its buffer.
  for (size_t s = 0; s < p.buffers.size(); ++s) {
    const auto& l = p.buffers[s];
    // Counts elements from the start of the buffer, not from the first one used: first instance 2
    // with 3 instances needs 5. The 64-bit sum can't wrap.
    const uint64_t cuenta = l.step_mode == VertexStepMode::Vertex ? uint64_t{cmd.primer_vertice} + cmd.vertices
                                                                   : uint64_t{cmd.primera_instancia} + cmd.instancias;
    if (cuenta > 0 && l.array_stride > 0 && (cuenta - 1) * l.array_stride >= pase.vertex[s]->size) {
      dev.validacion(fmt::format("draw de «{}»: el vertex buffer {} no alcanza para {} elementos", p.label, s, cuenta));
      return;
    }
  }
  // Clip space ends at the viewport's edges: only pixel centres inside it count.
  Rect clip = pase.scissor;
  // Pixel i has its centre at i + 0.5. A left edge of 10.25 gives ceil(9.75) = 10, as centre 10.5
  // is inside; 10.75 gives 11. The far edges are exclusive: 20.5 gives 20, leaving out the pixel
  // centred right on it.
  clip.x0 = std::max<int64_t>(clip.x0, static_cast<int64_t>(std::ceil(pase.viewport.x - 0.5)));
  clip.y0 = std::max<int64_t>(clip.y0, static_cast<int64_t>(std::ceil(pase.viewport.y - 0.5)));
  clip.x1 = std::min<int64_t>(clip.x1, static_cast<int64_t>(std::ceil(pase.viewport.x + pase.viewport.w - 0.5)));
  clip.y1 = std::min<int64_t>(clip.y1, static_cast<int64_t>(std::ceil(pase.viewport.y + pase.viewport.h - 0.5)));
  if (clip.x0 >= clip.x1 || clip.y0 >= clip.y1) return;
  const uint32_t nv = p.fs->variables;
  // Points each buffer slot at the element for this vertex or instance, as its step mode says, and
  // runs the vertex function.
  auto sombrear = [&](uint32_t vi, uint32_t ii, SalidaVertice& out) {
    Vertice v{vi, ii, {}};
    for (size_t s = 0; s < p.buffers.size(); ++s) {
      const auto& l = p.buffers[s];
      const auto* vb = pase.vertex[s];
      const uint64_t idx = l.step_mode == VertexStepMode::Vertex ? vi : ii;
      v.datos[s] = vb->buffer->datos() + vb->offset + idx * l.array_stride;
    }
    // The tri slots are reused from triangle to triangle, so they are reset lest outputs the
    // vertex function doesn't write keep older values.
    out = SalidaVertice{};
    p.vs->funcion(v, recursos, out);
  };
  // Draws all instances within the given rows. Its clip hides the outer one, and tri is local, so
  // calls for different bands share no vertex storage.
  auto filas = [&](const Rect& clip) {
    SalidaVertice tri[3];
    for (uint32_t ii = cmd.primera_instancia; ii < cmd.primera_instancia + cmd.instancias; ++ii) {
      if (p.primitive.topology == PrimitiveTopology::TriangleList) {
        // Leftover vertices are dropped: 7 vertices make two triangles.
        for (uint32_t t = 0; t + 3 <= cmd.vertices; t += 3) {
          for (uint32_t k = 0; k < 3; ++k) sombrear(cmd.primer_vertice + t + k, ii, tri[k]);
          rasterizar_triangulo(tri[0], tri[1], tri[2], nv, pase.viewport, clip, p.primitive, cubrir, &d);
        }
      } else {
        // Each vertex after the second closes a triangle with the two before it: 5 vertices make
        // three. Shared vertices are shaded again for each triangle.
        for (uint32_t t = 0; t + 3 <= cmd.vertices; ++t) {
          for (uint32_t k = 0; k < 3; ++k) sombrear(cmd.primer_vertice + t + k, ii, tri[k]);
          // Odd triangles of a strip run the other way round; keep their winding.
          if (t % 2 == 0) rasterizar_triangulo(tri[0], tri[1], tri[2], nv, pase.viewport, clip, p.primitive, cubrir, &d);
          else rasterizar_triangulo(tri[1], tri[0], tri[2], nv, pase.viewport, clip, p.primitive, cubrir, &d);
        }
      }
    }
  };
  // A few triangles over many rows (a frame's blit into the swap chain, a
  // pass over the whole frame) are drawn in bands of rows on the device's
  // threads, each band shading the triangles' vertices again. A pixel
  // depends on the triangles alone, never on the rows drawn with it, so
  // the bytes are the same.
  if (uint64_t(cmd.vertices) * cmd.instancias > VERTICES_EN_BANDAS) return filas(clip);
  // Shares are counted from the top of the clip: with clip rows 100 to 300, share 64 to 128 draws
  // rows 164 to 228. Bands don't overlap, so no two threads write the same row.
  en_tramos(dev, uint64_t(clip.y1 - clip.y0), FILAS_POR_BANDA, [&](uint64_t y0, uint64_t y1) {
    Rect banda = clip;
    banda.y0 = clip.y0 + int64_t(y0), banda.y1 = clip.y0 + int64_t(y1);
    filas(banda);
  });
}

// Workgroups run in no set order, as on a GPU: a large dispatch (the
// raster's copy of a frame into its target, a millisecond on one thread)
// is shared out among the device's threads.
constexpr uint64_t GRUPOS_POR_TRAMO = 64;

void despachar(DeviceImpl& dev, const Pase& pase, const CmdDispatch& cmd) {
  const ComputePipelineImpl& p = *pase.pipeline_c;
  Recursos recursos;
  for (int i = 0; i < 4; ++i) recursos.grupos[i] = pase.grupos[i] ? &pase.grupos[i]->grupo : nullptr;
  GrupoTrabajo g;
  g.tamano = p.cs->workgroup_size;
  g.cantidad = {cmd.x, cmd.y, cmd.z};
  // Each share works on its own copy of g, since id changes for every workgroup and shares may run
  // at once.
  auto tramo = [&](uint64_t desde, uint64_t hasta) {
    GrupoTrabajo h = g;
    for (uint64_t i = desde; i < hasta; ++i) {
      // Unfolds the linear index with x running fastest. In a 4 × 3 × 2 dispatch index 17 becomes
      // (1, 1, 1), as 1 + 1 × 4 + 1 × 12 = 17. A zero dimension makes the range empty, so these
      // divisions aren't reached.
      h.id = {uint32_t(i % cmd.x), uint32_t(i / cmd.x % cmd.y), uint32_t(i / cmd.x / cmd.y)};
      p.cs->funcion(h, recursos);
    }
  };
  en_tramos(dev, uint64_t(cmd.x) * cmd.y * cmd.z, GRUPOS_POR_TRAMO, tramo);
}

}  // namespace

// Runs the commands in the order recorded. State commands only update pase; draws and dispatches
// use it as it stands then, so pipelines, groups and buffers must be set before them and inside
// their pass.
void ejecutar(DeviceImpl& dev, std::vector<Comando>& comandos) {
  Pase pase;
  for (const auto& c : comandos) {
    if (const auto* x = std::get_if<CmdCopiaBB>(&c.v)) {
      // memmove, because both ranges may lie in the same buffer and overlap.
      std::memmove(x->destino->datos() + x->offset_destino, x->origen->datos() + x->offset_origen, x->size);
    } else if (const auto* x = std::get_if<CmdCopiaBT>(&c.v)) {
      copiar_imagen(x->buffer->datos(), x->layout, *x->textura, x->origen, x->size, x->hacia_textura);
    } else if (const auto* x = std::get_if<CmdCopiaTT>(&c.v)) {
      // The source's texel size serves both sides, so the two textures need equal texel sizes.
      const size_t bpt = bytes_por_texel(x->origen->formato);
      for (uint32_t r = 0; r < x->size.height; ++r)
        std::memmove(x->destino->memoria.datos.get() + (x->o_destino.y + r) * x->destino->bytes_por_fila + x->o_destino.x * bpt,
                     x->origen->memoria.datos.get() + (x->o_origen.y + r) * x->origen->bytes_por_fila + x->o_origen.x * bpt,
                     x->size.width * bpt);
    } else if (const auto* x = std::get_if<CmdPaseRender>(&c.v)) {
      // Starts from empty state, so nothing bound in an earlier pass carries over.
      pase = Pase{};
      pase.render = x;
      // The first attachment sets the default scissor and viewport, so a render pass needs at
      // least one.
      const auto& t0 = *x->adjuntos[0].textura;
      pase.scissor = {0, 0, t0.ancho, t0.alto};
      pase.viewport = {0, 0, static_cast<double>(t0.ancho), static_cast<double>(t0.alto)};
      for (uint32_t i = 0; i < x->n; ++i) {
        const auto& a = x->adjuntos[i];
        // Clearing fills the whole texture at the start of the pass, before any scissor command
        // can apply.
        if (a.ops.load == LoadOp::Clear)
          llenar(*a.textura, a.formato,
                 {static_cast<float>(a.ops.clear_value.r), static_cast<float>(a.ops.clear_value.g),
                  static_cast<float>(a.ops.clear_value.b), static_cast<float>(a.ops.clear_value.a)});
      }
    } else if (const auto* x = std::get_if<CmdPaseCompute>(&c.v)) {
      (void)x;
      pase = Pase{};
    } else if (const auto* x = std::get_if<CmdPipelineRender>(&c.v)) {
      pase.pipeline_r = x->pipeline;
    } else if (const auto* x = std::get_if<CmdPipelineCompute>(&c.v)) {
      pase.pipeline_c = x->pipeline;
    } else if (const auto* x = std::get_if<CmdBindGroup>(&c.v)) {
      pase.grupos[x->indice] = x->grupo.get();
    } else if (const auto* x = std::get_if<CmdVertexBuffer>(&c.v)) {
      pase.vertex[x->slot] = x;
    } else if (const auto* x = std::get_if<CmdScissor>(&c.v)) {
      // Stored as edges, the far ones exclusive: x 10 with width 5 becomes 10 to 15. Widening to
      // 64 bits first keeps the sum from wrapping.
      pase.scissor = {x->x, x->y, int64_t{x->x} + x->w, int64_t{x->y} + x->h};
    } else if (const auto* x = std::get_if<CmdViewport>(&c.v)) {
      pase.viewport = {x->x, x->y, x->w, x->h};
    } else if (const auto* x = std::get_if<CmdBlendConstant>(&c.v)) {
      pase.constante = x->c;
    } else if (const auto* x = std::get_if<CmdDraw>(&c.v)) {
      dibujar(dev, pase, *x);
    } else if (const auto* x = std::get_if<CmdDispatch>(&c.v)) {
      despachar(dev, pase, *x);
    } else if (std::get_if<CmdFinPase>(&c.v)) {
      // A compute pass leaves render null and has no attachments to settle.
      if (pase.render)
        for (uint32_t i = 0; i < pase.render->n; ++i) {
          const auto& a = pase.render->adjuntos[i];
          // Discarded contents become zero bytes, so what was drawn can't be read later.
          if (a.ops.store == StoreOp::Discard)
            std::memset(a.textura->memoria.datos.get(), 0, a.textura->bytes_por_fila * a.textura->alto);
        }
      pase = Pase{};
    }
  }
}

}  // namespace tessuri_hal::gpu::detalle

namespace tessuri_hal::gpu {

// n counts texels, so both blocks span 4 × n bytes.
void intercambiar_rojo_azul(const void* origen, void* destino, uint32_t n) {
  detalle::intercambiar_rojo_azul_(static_cast<const uint32_t*>(origen), static_cast<std::byte*>(destino), n);
}

}  // namespace tessuri_hal::gpu
