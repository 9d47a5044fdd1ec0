/*
 * Records GPU commands on the CPU and validates them as they are recorded. CommandEncoder and the
 * passes it opens share one EncoderImpl, whose estado decides which calls are accepted: copies and
 * new passes need Grabando, and a pass hands the encoder back in that state when it ends. A
 * rejected call goes to the encoder's fallar and appends no command, so the caller gets no
 * immediate result; finish reports the encoder's error to the device and empties the list.
 * Pipelines, groups and vertex buffers are tracked while a pass is open, so that draw and dispatch
 * can check them together.
 */
#include "tessuri_hal/gpu/comandos.hpp"

#include <fmt/format.h>

#include "gpu/internos.hpp"

namespace tessuri_hal::gpu {

using namespace detalle;
using Estado = EncoderImpl::Estado;

namespace detalle {

// Returns the fault as text, or nullopt when the copy fits. The buffer-texture copies and
// Queue::write_texture share it and differ in alinear_256: true for the former, false for the
// latter.
std::optional<std::string> validar_imagen(uint64_t disponibles, const ImageDataLayout& l, const TextureImpl& t,
                                          Origin3d o, Extent3d size, bool alinear_256) {
  if (size.depth_or_array_layers != 1 || o.z != 0) return "solo una capa";
  // Widened to 64 bits before adding, so an origin near the top of the 32-bit range cannot wrap
  // round and pass as inside the texture.
  if (uint64_t{o.x} + size.width > t.ancho || uint64_t{o.y} + size.height > t.alto)
    return fmt::format("región {}x{} en ({}, {}) fuera de «{}» {}x{}", size.width, size.height, o.x, o.y,
                       t.label, t.ancho, t.alto);
  const uint64_t fila = uint64_t{size.width} * bytes_por_texel(t.formato);
  // An empty region is accepted once its bounds hold. It has to leave before the size formula
  // below, where height - 1 would wrap for a height of 0.
  if (size.width == 0 || size.height == 0) return std::nullopt;
  // The stride matters from the second row on, so a single row may leave it out and is then taken
  // as tightly packed.
  if (size.height > 1 && !l.bytes_per_row) return "falta bytes_per_row";
  const uint64_t paso = l.bytes_per_row.value_or(static_cast<uint32_t>(fila));
  if (paso < fila) return fmt::format("bytes_per_row {} menor que la fila {}", paso, fila);
  if (alinear_256 && l.bytes_per_row && *l.bytes_per_row % 256 != 0)
    return fmt::format("bytes_per_row {} no es múltiplo de 256", *l.bytes_per_row);
  if (l.rows_per_image && *l.rows_per_image < size.height) return "rows_per_image menor que la altura";
  // The last row counts its texels and not a full stride. With 4-byte texels, a 3x2 region, a
  // stride of 256 and offset 0, fila is 12 and the need is 256 * 1 + 12 = 268 bytes, not 512.
  // rows_per_image has no part here because there is one layer.
  const uint64_t necesarios = l.offset + paso * (size.height - 1) + fila;
  if (necesarios > disponibles) return fmt::format("hacen falta {} bytes y hay {}", necesarios, disponibles);
  return std::nullopt;
}

}  // namespace detalle

namespace {

// Guard for the calls made on the encoder itself. Copies and new passes ask for Grabando, so
// making one while a pass is open or after finish records a fault and the caller returns without a
// command.
bool abierto(EncoderImpl& e, Estado esperado, const char* que) {
  if (e.estado == esperado) return true;
  e.fallar(fmt::format("{} con el encoder en otro estado", que));
  return false;
}

}  // namespace

RenderPass CommandEncoder::begin_render_pass(const RenderPassDescriptor& desc) {
  EncoderImpl& e = *impl_;
  if (!abierto(e, Estado::Grabando, "begin_render_pass")) {
    // A pass without an encoder: its methods test enc_ first and do nothing, so the caller need
    // not check the result.
    return RenderPass(nullptr);
  }
  CmdPaseRender p;
  // Faults in the attachments do not stop the pass from opening. The caller's later calls still
  // find an open pass, and the error surfaces at finish.
  if (desc.color_attachments.empty()) e.fallar(fmt::format("pase «{}» sin adjuntos", desc.label));
  if (desc.color_attachments.size() > std::min<size_t>(8, e.limits.max_color_attachments))
    e.fallar(fmt::format("pase «{}» con demasiados adjuntos", desc.label));
  // The cap of 8 holds even after the error for too many attachments, because the loop goes on to
  // write by index into per-attachment slots.
  for (size_t i = 0; i < desc.color_attachments.size() && i < 8; ++i) {
    const auto& a = desc.color_attachments[i];
    if (!a.view || !a.view.texture().valido()) {
      e.fallar(fmt::format("pase «{}»: adjunto {} inválido", desc.label, i));
      continue;
    }
    const auto& t = a.view.texture().impl();
    if ((t->usage & TextureUsage::RENDER_ATTACHMENT) == 0)
      e.fallar(fmt::format("pase «{}»: «{}» sin uso RENDER_ATTACHMENT", desc.label, t->label));
    // The first attachment fixes the size of the pass; the others must match it, and
    // set_scissor_rect checks against it later.
    if (i == 0) {
      e.ancho_pase = t->ancho;
      e.alto_pase = t->alto;
    } else if (t->ancho != e.ancho_pase || t->alto != e.alto_pase) {
      e.fallar(fmt::format("pase «{}»: adjuntos de tamaños distintos", desc.label));
    }
    e.formatos_pase[i] = a.view.format();
    p.adjuntos[i] = {t, a.view.format(), a.ops};
    // One past the last usable index, not a tally: with 0 and 2 usable and 1 rejected, n is 3.
    p.n = static_cast<uint32_t>(i + 1);
  }
  // Read before p is moved into the command below. What was bound in an earlier pass is then
  // forgotten, so each pass has to set its own pipeline, groups and vertex buffers before draw
  // accepts them.
  e.n_adjuntos = p.n;
  e.pipeline_r.reset();
  e.grupos = {};
  e.vertex_buffers = {};
  e.estado = Estado::EnPaseRender;
  e.grabar({std::move(p)});
  return RenderPass(impl_);
}

ComputePass CommandEncoder::begin_compute_pass(const ComputePassDescriptor&) {
  EncoderImpl& e = *impl_;
  if (!abierto(e, Estado::Grabando, "begin_compute_pass")) return ComputePass(nullptr);
  // grupos is shared with render passes, so it is cleared here too; groups bound in an earlier
  // pass do not count for this one.
  e.pipeline_c.reset();
  e.grupos = {};
  e.estado = Estado::EnPaseCompute;
  e.grabar({CmdPaseCompute{}});
  return ComputePass(impl_);
}

void CommandEncoder::copy_buffer_to_buffer(const Buffer& o, uint64_t oo, const Buffer& d, uint64_t od, uint64_t n) {
  EncoderImpl& e = *impl_;
  if (!abierto(e, Estado::Grabando, "copy_buffer_to_buffer")) return;
  if (!o.valido() || !d.valido()) return e.fallar("copy_buffer_to_buffer con un buffer inválido");
  if (!(o.usage() & BufferUsage::COPY_SRC)) return e.fallar(fmt::format("«{}» sin uso COPY_SRC", o.label()));
  if (!(d.usage() & BufferUsage::COPY_DST)) return e.fallar(fmt::format("«{}» sin uso COPY_DST", d.label()));
  // Size and both offsets must be multiples of 4. A copy of 0 bytes passes and is recorded.
  if (n % 4 || oo % 4 || od % 4) return e.fallar("copy_buffer_to_buffer: múltiplos de 4");
  if (oo + n > o.size() || od + n > d.size()) return e.fallar("copy_buffer_to_buffer fuera de los buffers");
  e.grabar({CmdCopiaBB{o.impl(), d.impl(), oo, od, n}});
}

namespace {

// Both directions in one body: hacia is true from buffer to texture. It chooses the usage flags
// each side needs and travels in the command to tell the executor which way to copy.
void copia_bt(EncoderImpl& e, const ImageCopyBuffer& b, const ImageCopyTexture& t, Extent3d size, bool hacia) {
  if (!abierto(e, Estado::Grabando, hacia ? "copy_buffer_to_texture" : "copy_texture_to_buffer")) return;
  if (!b.buffer.valido() || !t.texture.valido()) return e.fallar("copia con un recurso inválido");
  const uint32_t uso_b = hacia ? BufferUsage::COPY_SRC : BufferUsage::COPY_DST;
  const uint32_t uso_t = hacia ? TextureUsage::COPY_DST : TextureUsage::COPY_SRC;
  if (!(b.buffer.usage() & uso_b)) return e.fallar(fmt::format("«{}» sin el uso de copia", b.buffer.label()));
  if (!(t.texture.usage() & uso_t)) return e.fallar(fmt::format("«{}» sin el uso de copia", t.texture.label()));
  // A given bytes_per_row must be a multiple of 256 here, which Queue::write_texture does not ask
  // for.
  if (auto f = validar_imagen(b.buffer.size(), b.layout, *t.texture.impl(), t.origin, size, true))
    return e.fallar(*f);
  e.grabar({CmdCopiaBT{b.buffer.impl(), b.layout, t.texture.impl(), t.origin, size, hacia}});
}

}  // namespace

void CommandEncoder::copy_buffer_to_texture(const ImageCopyBuffer& o, const ImageCopyTexture& d, Extent3d size) {
  copia_bt(*impl_, o, d, size, true);
}

void CommandEncoder::copy_texture_to_buffer(const ImageCopyTexture& o, const ImageCopyBuffer& d, Extent3d size) {
  // The arguments swap places: copia_bt takes the buffer side first whichever way the data goes.
  copia_bt(*impl_, d, o, size, false);
}

void CommandEncoder::copy_texture_to_texture(const ImageCopyTexture& o, const ImageCopyTexture& d, Extent3d size) {
  EncoderImpl& e = *impl_;
  if (!abierto(e, Estado::Grabando, "copy_texture_to_texture")) return;
  if (!o.texture.valido() || !d.texture.valido()) return e.fallar("copia con una textura inválida");
  if (!(o.texture.usage() & TextureUsage::COPY_SRC)) return e.fallar(fmt::format("«{}» sin uso COPY_SRC", o.texture.label()));
  if (!(d.texture.usage() & TextureUsage::COPY_DST)) return e.fallar(fmt::format("«{}» sin uso COPY_DST", d.texture.label()));
  const auto fo = o.texture.format(), fd = d.texture.format();
  // Different formats are accepted when their texels have the same size, as with Rgba8Unorm and
  // its sRGB twin.
  if (fo != fd && bytes_por_texel(fo) != bytes_por_texel(fd)) return e.fallar("copia entre formatos distintos");
  // One extent serves both sides, so it is tested against each texture from that side's own
  // origin.
  for (const auto* t : {&o, &d})
    if (uint64_t{t->origin.x} + size.width > t->texture.width() ||
        uint64_t{t->origin.y} + size.height > t->texture.height() || size.depth_or_array_layers != 1)
      return e.fallar("copy_texture_to_texture fuera de la textura");
  e.grabar({CmdCopiaTT{o.texture.impl(), d.texture.impl(), o.origin, d.origin, size}});
}

// Closes the recording. The returned command buffer shares this same EncoderImpl, so submit reads
// its state and commands directly.
CommandBuffer CommandEncoder::finish() {
  EncoderImpl& e = *impl_;
  if (e.estado == Estado::EnPaseRender || e.estado == Estado::EnPaseCompute) e.fallar("finish con un pase abierto");
  if (e.estado == Estado::Terminado || e.estado == Estado::Enviado) e.fallar("finish dos veces");
  if (e.error) {
    // The encoder holds the device weakly; if the device is already gone there is nobody to tell
    // and the error is dropped.
    if (auto d = e.device.lock()) d->validacion(fmt::format("encoder «{}»: {}", e.label, *e.error));
    e.comandos.clear();
  }
  // Set after a failure as well. The list is empty by then, so submit accepts the command buffer
  // and runs nothing from it; the fault has been reported here.
  e.estado = Estado::Terminado;
  return CommandBuffer(impl_);
}

// Render pass --------------------------------------------------------------

void RenderPass::set_pipeline(const RenderPipeline& p) {
  if (!enc_) return;
  EncoderImpl& e = *enc_;
  if (!p || !p.impl()->valido) return e.fallar("set_pipeline con una pipeline inválida");
  const auto& pi = p.impl();
  // The targets must match the open pass in number and, index by index, in format. The comparison
  // uses the formats of the views, which can differ from those of the textures.
  if (pi->targets.size() != e.n_adjuntos)
    return e.fallar(fmt::format("pipeline «{}» de {} targets en un pase de {} adjuntos", pi->label,
                                pi->targets.size(), e.n_adjuntos));
  for (size_t i = 0; i < pi->targets.size(); ++i)
    if (pi->targets[i].format != e.formatos_pase[i])
      return e.fallar(fmt::format("pipeline «{}»: target {} es {} y el adjunto {}", pi->label, i,
                                  texto(pi->targets[i].format), texto(e.formatos_pase[i])));
  e.pipeline_r = pi;
  e.grabar({CmdPipelineRender{pi}});
}

void RenderPass::set_bind_group(uint32_t index, const BindGroup& g) {
  if (!enc_) return;
  EncoderImpl& e = *enc_;
  // The limit is capped at 4, whatever the device allows, before index is used on grupos.
  if (index >= std::min<uint32_t>(4, e.limits.max_bind_groups)) return e.fallar("índice de grupo fuera del límite");
  if (!g || !g.impl()->valido) return e.fallar("set_bind_group con un grupo inválido");
  // The tracked state keeps just the layout, which is what draw compares; the group itself travels
  // in the command.
  e.grupos[index] = g.impl()->layout;
  e.grabar({CmdBindGroup{index, g.impl()}});
}

void RenderPass::set_vertex_buffer(uint32_t slot, const Buffer& b, uint64_t offset, std::optional<uint64_t> size) {
  if (!enc_) return;
  EncoderImpl& e = *enc_;
  if (slot >= std::min<uint32_t>(8, e.limits.max_vertex_buffers)) return e.fallar("slot de vertex buffer fuera del límite");
  if (!b.valido() || !(b.usage() & BufferUsage::VERTEX)) return e.fallar("vertex buffer inválido o sin uso VERTEX");
  // Without a size, the rest of the buffer. An offset past the end gives 0 instead of a wrapped
  // difference: for 100 bytes and offset 120, n is 0 and the next check rejects 120 > 100.
  const uint64_t n = size.value_or(offset <= b.size() ? b.size() - offset : 0);
  if (offset + n > b.size()) return e.fallar("vertex buffer fuera del buffer");
  // draw needs to know that the slot is filled, not with what.
  e.vertex_buffers[slot] = true;
  e.grabar({CmdVertexBuffer{slot, b.impl(), offset, n}});
}

void RenderPass::set_scissor_rect(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  if (!enc_) return;
  EncoderImpl& e = *enc_;
  if (uint64_t{x} + w > e.ancho_pase || uint64_t{y} + h > e.alto_pase)
    return e.fallar(fmt::format("scissor ({}, {}, {}, {}) fuera del adjunto {}x{}", x, y, w, h, e.ancho_pase, e.alto_pase));
  e.grabar({CmdScissor{x, y, w, h}});
}

void RenderPass::set_viewport(float x, float y, float w, float h, float, float) {
  if (!enc_) return;
  EncoderImpl& e = *enc_;
  // Written as a negation so that a NaN size, for which both comparisons are false, is rejected
  // too. The last two arguments are not recorded.
  if (!(w >= 0 && h >= 0)) return e.fallar("viewport de tamaño negativo");
  e.grabar({CmdViewport{x, y, w, h}});
}

void RenderPass::set_blend_constant(const Color& c) {
  if (enc_) enc_->grabar({CmdBlendConstant{c}});
}

void RenderPass::draw(uint32_t vertices, uint32_t instancias, uint32_t primer_v, uint32_t primera_i) {
  if (!enc_) return;
  EncoderImpl& e = *enc_;
  // Checked at the draw and not when setting, so the pipeline, groups and vertex buffers may be
  // set in any order and replaced between draws.
  if (!e.pipeline_r) return e.fallar("draw sin pipeline");
  const auto& l = *e.pipeline_r->layout;
  // Walks the groups the pipeline's layout declares; a group bound beyond them is ignored.
  // Compatible layouts need not be the same object.
  for (size_t i = 0; i < l.grupos.size(); ++i)
    if (!e.grupos[i] || !layouts_compatibles(*e.grupos[i], *l.grupos[i]))
      return e.fallar(fmt::format("draw: el grupo {} falta o no sigue el layout de «{}»", i, e.pipeline_r->label));
  for (size_t s = 0; s < e.pipeline_r->buffers.size(); ++s)
    if (!e.vertex_buffers[s]) return e.fallar(fmt::format("draw: falta el vertex buffer {}", s));
  e.grabar({CmdDraw{vertices, instancias, primer_v, primera_i}});
}

void RenderPass::end() {
  if (!enc_) return;
  // If finish already ran with the pass open, the state is no longer EnPaseRender: nothing is
  // appended and the encoder does not go back to recording.
  if (enc_->estado == Estado::EnPaseRender) {
    enc_->grabar({CmdFinPase{}});
    enc_->estado = Estado::Grabando;
  }
  // Dropping the encoder turns later calls on this pass, a second end included, into no-ops.
  enc_.reset();
}

// Compute pass -------------------------------------------------------------

void ComputePass::set_pipeline(const ComputePipeline& p) {
  if (!enc_) return;
  if (!p || !p.impl()->valido) return enc_->fallar("set_pipeline con una pipeline de cómputo inválida");
  // Kept for dispatch_workgroups, which takes the expected group layouts from it.
  enc_->pipeline_c = p.impl();
  enc_->grabar({CmdPipelineCompute{p.impl()}});
}

void ComputePass::set_bind_group(uint32_t index, const BindGroup& g) {
  if (!enc_) return;
  EncoderImpl& e = *enc_;
  if (index >= std::min<uint32_t>(4, e.limits.max_bind_groups)) return e.fallar("índice de grupo fuera del límite");
  if (!g || !g.impl()->valido) return e.fallar("set_bind_group con un grupo inválido");
  // Same tracking as in a render pass: dispatch_workgroups compares this layout with the
  // pipeline's.
  e.grupos[index] = g.impl()->layout;
  e.grabar({CmdBindGroup{index, g.impl()}});
}

void ComputePass::dispatch_workgroups(uint32_t x, uint32_t y, uint32_t z) {
  if (!enc_) return;
  EncoderImpl& e = *enc_;
  if (!e.pipeline_c) return e.fallar("dispatch sin pipeline");
  const auto& l = *e.pipeline_c->layout;
  for (size_t i = 0; i < l.grupos.size(); ++i)
    if (!e.grupos[i] || !layouts_compatibles(*e.grupos[i], *l.grupos[i]))
      return e.fallar(fmt::format("dispatch: el grupo {} falta o no sigue el layout de «{}»", i, e.pipeline_c->label));
  const uint32_t max = e.limits.max_compute_workgroups_per_dimension;
  // The limit applies to each axis on its own, not to the product. A count of 0 passes and is
  // recorded.
  if (x > max || y > max || z > max) return e.fallar("dispatch con más grupos que max_compute_workgroups_per_dimension");
  e.grabar({CmdDispatch{x, y, z}});
}

void ComputePass::end() {
  if (!enc_) return;
  // As in a render pass, the end marker is written just once and only while the compute pass is
  // the open state.
  if (enc_->estado == Estado::EnPaseCompute) {
    enc_->grabar({CmdFinPase{}});
    enc_->estado = Estado::Grabando;
  }
  enc_.reset();
}

}  // namespace tessuri_hal::gpu
