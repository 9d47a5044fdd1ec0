// Size tweens on view trees, frame by frame with injected instants.
#include <gtest/gtest.h>

#include "tessuri_compositor/render/size_anim.hpp"

namespace tessuri_compositor::prueba {
namespace {

using namespace std::chrono_literals;
using render::anim::reconcile_size_anim;
using render::anim::SizeAnimRegistry;
using tessuri_layout::motor::Dimension;
using Instante = render::tween::Instante;
namespace motor = tessuri_layout::motor;

const Instante T0{std::chrono::seconds(100)};

// The tween writes the size to show into the view's own style, so the tests build a fresh view
// holding the target size for each frame.
AnyView caja(Dimension w, Dimension h, uint64_t key, std::optional<Duracion> d = Duracion(250ms)) {
  AnyView v;
  v.style.size.width = w;
  v.style.size.height = h;
  v.raro().size_anim = SizeAnimSpec{key, ease_out_cubic, d};
  return v;
}
AnyView caja(float w, float h, uint64_t key = 1) { return caja(motor::length(w), motor::length(h), key); }

// Drops the unit, so it suits lengths only; a percentage would read as a bare number.
std::pair<float, float> tam(const AnyView& v) { return {v.style.size.width.valor, v.style.size.height.valor}; }

TEST(SizeAnim, FirstSizeAtOnceThenTweensToTheNext) {
  SizeAnimRegistry r;
  auto v = caja(100, 40);
  EXPECT_FALSE(reconcile_size_anim(v, r, T0));
  EXPECT_EQ(tam(v), (std::pair{100.0f, 40.0f}));

  struct Caso { Duracion t; float ancho; bool running; };
  // The rows share one registry and run in time order. The tween starts in the frame that first
  // sees 200, at T0 + 16ms, so the 125ms row is half way: 1 − 0.5³ = 0.875 of the 100 to cover,
  // which gives 187.5. A width of −1 skips the exact check.
  for (auto c : {Caso{0ms, 100, true}, {125ms, 100 + 100 * 0.875f, true}, {249ms, -1, true}, {250ms, 200, false},
                 {400ms, 200, false}}) {
    auto w = caja(200, 40);
    EXPECT_EQ(reconcile_size_anim(w, r, T0 + 16ms + c.t), c.running) << c.t.count();
    if (c.ancho >= 0) {
      EXPECT_FLOAT_EQ(tam(w).first, c.ancho) << c.t.count();
    }
    EXPECT_EQ(w.style.size.width.tipo, Dimension::Tipo::Length);
    EXPECT_EQ(tam(w).second, 40.0f);
    EXPECT_TRUE(r.is_animating(1, T0 + 16ms + c.t) == c.running);
  }
}

TEST(SizeAnim, RetargetStartsFromTheWidthShown) {
  SizeAnimRegistry r;
  auto a = caja(100, 40);
  reconcile_size_anim(a, r, T0);
  auto b = caja(200, 40);
  reconcile_size_anim(b, r, T0);
  auto c = caja(150, 40);
  // The first tween is half way here, showing 187.5 on its way to 200. The new one starts from
  // that width, not from 100 or 200, so nothing jumps, and it runs its full 250ms: at T0 + 250ms
  // it is half way again, at 187.5 − 37.5 × 0.875 = 154.69.
  EXPECT_TRUE(reconcile_size_anim(c, r, T0 + 125ms));
  EXPECT_FLOAT_EQ(tam(c).first, 187.5f);  // shown at the retarget
  EXPECT_FLOAT_EQ(r.entries.at(1).from.first, 187.5f);
  auto d = caja(150, 40);
  reconcile_size_anim(d, r, T0 + 250ms);
  EXPECT_FLOAT_EQ(tam(d).first, 187.5f - 37.5f * 0.875f);
}

// Both axes must be lengths and a duration must be given. One unsuitable axis is enough to keep
// the whole view, its other axis included, out of the registry.
TEST(SizeAnim, PercentAutoOrNoDurationLeftAlone) {
  struct Caso { const char* que; AnyView v; };
  std::vector<Caso> casos;
  casos.push_back({"percent width", caja(motor::percent(0.5f), motor::length(40), 1)});
  casos.push_back({"auto height", caja(motor::length(100), motor::automatica(), 1)});
  casos.push_back({"no duration", caja(motor::length(100), motor::length(40), 1, std::nullopt)});
  for (auto& c : casos) {
    SizeAnimRegistry r;
    auto antes = c.v.style.size;
    EXPECT_FALSE(reconcile_size_anim(c.v, r, T0)) << c.que;
    EXPECT_TRUE(r.entries.empty()) << c.que;
    EXPECT_EQ(c.v.style.size, antes) << c.que;
  }
}

TEST(SizeAnim, AKeyAbsentForAFrameShowsItsNewSizeAtOnce) {
  SizeAnimRegistry r;
  auto a = caja(100, 40);
  reconcile_size_anim(a, r, T0);
  AnyView vacia;
  // An entry whose key isn't seen in a frame is removed, so the 200 that follows counts as a first
  // size and isn't tweened from 100.
  EXPECT_FALSE(reconcile_size_anim(vacia, r, T0 + 16ms));
  EXPECT_TRUE(r.entries.empty());
  auto b = caja(200, 40);
  EXPECT_FALSE(reconcile_size_anim(b, r, T0 + 32ms));
  EXPECT_EQ(tam(b), (std::pair{200.0f, 40.0f}));
}

TEST(SizeAnim, NestedViewsTweenIndependently) {
  SizeAnimRegistry r;
  auto arbol = [](float fuera, float dentro) {
    AnyView v = caja(fuera, 100, 1);
    v.children.push_back(AnyView{});  // a plain child between them
    v.children[0].children.push_back(caja(dentro, 10, 2));
    return v;
  };
  auto a = arbol(300, 50);
  reconcile_size_anim(a, r, T0);
  auto b = arbol(300, 150);  // only the inner one changes
  EXPECT_TRUE(reconcile_size_anim(b, r, T0 + 125ms));
  EXPECT_EQ(tam(b).first, 300.0f);
  EXPECT_FLOAT_EQ(tam(b.children[0].children[0]).first, 50.0f);
  auto c = arbol(400, 150);
  // The inner tween began at T0 + 125ms and is half way, at 137.5; the outer one begins in this
  // call, so it still shows 300. They end at T0 + 375ms and T0 + 500ms, which is why just the
  // outer one is running at 400ms.
  EXPECT_TRUE(reconcile_size_anim(c, r, T0 + 250ms));
  EXPECT_FLOAT_EQ(tam(c.children[0].children[0]).first, 50 + 100 * 0.875f);
  EXPECT_FLOAT_EQ(tam(c).first, 300.0f);
  EXPECT_TRUE(r.is_animating(1, T0 + 400ms));
  EXPECT_FALSE(r.is_animating(2, T0 + 400ms));
  r.clear();
  EXPECT_TRUE(r.entries.empty());
}

// Two views under one key with different sizes would retarget each other
// every frame; the first owns the key and the second keeps its own size.
TEST(SizeAnim, ARepeatedKeyBelongsToTheFirstView) {
  SizeAnimRegistry r;
  ::testing::internal::CaptureStderr();
  // Several frames show that the sizes hold and that the warning, expected below as one line for
  // all three, isn't repeated in each.
  for (auto t : {0ms, 16ms, 32ms}) {
    AnyView raiz;
    raiz.children.push_back(caja(100, 40, 3));
    raiz.children.push_back(caja(200, 40, 3));
    EXPECT_FALSE(reconcile_size_anim(raiz, r, T0 + t)) << t.count();
    EXPECT_EQ(tam(raiz.children[0]), (std::pair{100.0f, 40.0f})) << t.count();
    EXPECT_EQ(tam(raiz.children[1]), (std::pair{200.0f, 40.0f})) << t.count();
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "tessuri-compositor: clave de size_anim 3 repetida en el cuadro; vale la primera, las demás toman su "
            "tamaño sin animar\n");
  ASSERT_EQ(r.entries.size(), 1u);
  EXPECT_EQ(r.entries.at(3).to, (std::pair{100.0f, 40.0f}));
}

}  // namespace
}  // namespace tessuri_compositor::prueba
