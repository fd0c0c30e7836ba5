#include "screen/box.h"

#include <algorithm>
#include <string_view>

namespace splintra::screen {
namespace {

struct FrameCharacters {
  std::uint8_t topLeft, horizontal, topRight, vertical, bottomLeft, bottomRight;
};

constexpr FrameCharacters kStyles[5] = {
    {32, 32, 32, 32, 32, 32},        // 0: unframed panel
    {218, 196, 191, 179, 192, 217},  // 1: single
    {201, 205, 187, 186, 200, 188},  // 2: double
    {214, 196, 183, 186, 211, 189},  // 3: double sides, single top and bottom
    {213, 205, 184, 179, 212, 190},  // 4: single sides, double top and bottom
};

constexpr std::uint8_t kLightShade = 176;

// Stores a cell when it lies on the screen; never wraps to another row.
void putCell(int row, int column, std::uint8_t character, int attribute) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) return;
  display().at(row, column) = ScreenCell{character, static_cast<std::uint8_t>(attribute & 0xFF)};
}

// Writes a text along one row, clipped to the screen on every side.
void putLine(std::string_view text, int row, int column, int attribute) {
  if (row < 1 || row > kRows) return;
  for (std::size_t i = 0; i < text.size(); ++i) {
    putCell(row, column + static_cast<int>(i), static_cast<std::uint8_t>(text[i]), attribute);
  }
}

void shadeRegion(int top, int left, int bottom, int right, int attribute) {
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) {
      putCell(row, column, kLightShade, attribute);
    }
  }
}

void drawShadow(int t, int l, int b, int r, int shadow) {
  if (shadow == ShadowBlack || shadow == ShadowDim) {
    const int attribute = shadow == ShadowBlack ? 0x00 : composeAttribute(Grey, Black);
    recolourRegion(t, l - 3, b + 1, l - 2, attribute);
    recolourRegion(b + 2, l - 3, b + 2, r - 1, attribute);
  } else if (shadow > 0) {
    shadeRegion(t, l - 3, b + 1, l - 2, shadow);
    shadeRegion(b + 2, l - 3, b + 2, r - 1, shadow);
  }
  // Values below -2 cast no shadow.
}

BoxStyle clampedStyle(BoxStyle style) {
  return style < 0 || style > 4 ? BoxStyle{0} : style;
}

void drawFrame(const BoxRequest& request, int t, int l, int b, int r) {
  const FrameCharacters& chars = kStyles[clampedStyle(request.style)];
  const int attribute = composeAttribute(request.foreground, request.background);
  const auto n = static_cast<std::size_t>(r) - static_cast<std::size_t>(l) + 1;
  auto c = [](std::uint8_t code) { return static_cast<char>(code); };

  std::string top(1, c(chars.topLeft));
  top.append(n, c(chars.horizontal));
  top.push_back(c(chars.topRight));
  std::string middle(1, c(chars.vertical));
  middle.append(n, ' ');
  middle.push_back(c(chars.vertical));
  std::string bottom(1, c(chars.bottomLeft));
  bottom.append(n, c(chars.horizontal));
  bottom.push_back(c(chars.bottomRight));

  const std::string& title = request.title;
  const bool titled = !title.empty() && title.size() + 5 <= top.size();
  if (titled) top.replace(1, title.size() + 2, "[" + title + "]");

  putLine(top, t - 1, l - 1, attribute);
  if (titled && request.titleColor != -1) {
    putLine(title, t - 1, l + 1, composeAttribute(request.titleColor, request.background));
  }
  for (int row = t; row <= b; ++row) putLine(middle, row, l - 1, attribute);
  putLine(bottom, b + 1, l - 1, attribute);

  if (request.shadow != ShadowNone) drawShadow(t, l, b, r, request.shadow);
}

// Grows the box from its centre by 3 columns and 1 row on each side per frame, each
// dimension stopping at its final size; the last frame is the box at its full size.
void explodeBox(const BoxRequest& request) {
  const int top = request.top, left = request.left;
  const int bottom = request.bottom, right = request.right;
  const int width = right - left + 1;
  const int height = bottom - top + 1;
  int cl = left + width / 2, cr = right - width / 2;
  int ct = top + height / 2, cb = bottom - height / 2;
  do {
    cl = std::max(cl - 3, left);
    cr = std::min(cr + 3, right);
    ct = std::max(ct - 1, top);
    cb = std::min(cb + 1, bottom);
    drawFrame(request, ct, cl, cb, cr);
    display().present(FrameMoment::AnimationStep);
  } while (cl != left || cr != right || ct != top || cb != bottom);
}

}  // namespace

void recolourRegion(int top, int left, int bottom, int right, int attribute) {
  const auto value = static_cast<std::uint8_t>(attribute & 0xFF);
  for (int row = std::max(top, 1); row <= std::min(bottom, kRows); ++row) {
    for (int column = std::max(left, 1); column <= std::min(right, kColumns); ++column) {
      display().at(row, column).attribute = value;
    }
  }
}

void drawBox(const BoxRequest& request) {
  setCursorVisible(false);
  // An inverted rectangle (never asked for by the screens) draws nothing.
  if (request.top > request.bottom || request.left > request.right) return;
  if (request.explode == -1) {
    explodeBox(request);
  } else {
    drawFrame(request, request.top, request.left, request.bottom, request.right);
  }
}

void drawBoxAndReset(BoxRequest& request) {
  drawBox(request);
  request.style = clampedStyle(request.style);
  request.title.clear();
  request.shadow = ShadowNone;
  request.explode = 0;
}

}  // namespace splintra::screen
