// Draws the pictures built into voice-workshop and writes them into a folder:
// the tip code (tip_code.jpg), the skin's logo (logo.jpg), the six caption
// button pictures and the program's icon. Everything is drawn from code with
// a fixed seed, so a run gives the same files byte for byte.
//
// Build and run with scripts/make-pictures (needs libjpeg and libpng headers).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// jpeglib.h uses size_t and FILE without including their headers.
#include <jpeglib.h>
#include <png.h>

namespace {

struct Colour {
    double r = 0, g = 0, b = 0, a = 0;  // straight alpha, 0..1
};

Colour Hex(std::uint32_t rgb, double a = 1.0) {
    return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, a};
}

Colour Mix(Colour x, Colour y, double t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
            x.a + (y.a - x.a) * t};
}

// `top` laid over `bottom`, `cover` (0..1) scaling the top's alpha.
Colour Over(Colour bottom, Colour top, double cover = 1.0) {
    double ta = std::clamp(top.a * cover, 0.0, 1.0);
    double a = ta + bottom.a * (1 - ta);
    if (a <= 0) return {};
    auto channel = [&](double t, double b) { return (t * ta + b * bottom.a * (1 - ta)) / a; };
    return {channel(top.r, bottom.r), channel(top.g, bottom.g), channel(top.b, bottom.b), a};
}

// Signed distances (negative inside), in whatever unit the caller uses.
double RoundBox(double x, double y, double cx, double cy, double half, double radius) {
    double qx = std::abs(x - cx) - (half - radius);
    double qy = std::abs(y - cy) - (half - radius);
    double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    return outside + std::min(std::max(qx, qy), 0.0) - radius;
}

double Capsule(double x, double y, double ax, double ay, double bx, double by, double radius) {
    double px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    double t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(px - dx * t, py - dy * t) - radius;
}

double Ellipse(double x, double y, double cx, double cy, double rx, double ry) {
    // Good enough near the edge for the flat ellipses drawn here.
    double k = std::hypot((x - cx) / rx, (y - cy) / ry);
    return (k - 1) * std::min(rx, ry);
}

bool Inside(double distance) { return distance <= 0; }

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // straight alpha, row after row
};

// Shades every pixel by averaging an n x n grid of samples, so edges come
// out smooth. `shade` takes the sample's place in pixels.
Picture Render(int width, int height, const std::function<Colour(double, double)>& shade, int n = 4) {
    Picture picture{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < n; ++sy) {
                for (int sx = 0; sx < n; ++sx) {
                    Colour c = shade(x + (sx + 0.5) / n, y + (sy + 0.5) / n);
                    r += c.r * c.a, g += c.g * c.a, b += c.b * c.a, a += c.a;
                }
            }
            auto byte = [](double v) { return std::uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
            std::uint8_t* p = &picture.rgba[(std::size_t(y) * width + x) * 4];
            p[0] = a > 0 ? byte(r / a) : 0;
            p[1] = a > 0 ? byte(g / a) : 0;
            p[2] = a > 0 ? byte(b / a) : 0;
            p[3] = byte(a / (n * n));
        }
    }
    return picture;
}

// The program's mark: a sound wave rising from an inkstone's well, on an ink
// blue tile with a small vermilion seal. `u`, `v` run 0..1 across the tile's
// square; outside the rounded tile the colour is clear.
Colour Mark(double u, double v, double margin) {
    double tile = RoundBox(u, v, 0.5, 0.5, 0.5 - margin, 0.2);
    if (!Inside(tile)) return {};
    Colour c = Mix(Hex(0x2a5383), Hex(0x0f2440), v);
    // Faint inner rim.
    if (tile > -0.025) c = Mix(c, Hex(0x5f8cc0), 0.35);
    // The inkstone: a flat dark well with a lit edge.
    double well = Ellipse(u, v, 0.5, 0.79, 0.30, 0.075);
    if (Inside(well)) c = Inside(well + 0.014) ? Hex(0x08162a) : Hex(0x7fa7d4);
    // The wave: rounded bars standing on the well.
    static constexpr std::array<double, 9> heights = {0.08, 0.17, 0.27, 0.21, 0.34, 0.24, 0.29, 0.15, 0.08};
    for (std::size_t i = 0; i < heights.size(); ++i) {
        double x = 0.5 + (double(i) - 4) * 0.083;
        double bar = Capsule(u, v, x, 0.47 - heights[i], x, 0.47 + heights[i] * 0.55, 0.026);
        if (Inside(bar)) c = Mix(Hex(0xffffff), Hex(0xa9dcff), std::clamp((v - 0.13) / 0.55, 0.0, 1.0));
    }
    // The seal.
    double seal = RoundBox(u, v, 0.80, 0.19, 0.055, 0.015);
    if (Inside(seal)) c = Inside(RoundBox(u, v, 0.80, 0.19, 0.027, 0.004)) ? Hex(0xf6d7c8) : Hex(0xd9482b);
    return c;
}

Picture DrawLogo(int size, double margin) {
    return Render(size, size, [&](double x, double y) { return Mark(x / size, y / size, margin); });
}

// A made-up two-dimensional code: a 29 x 29 grid of random modules with the
// three corner finder squares, the program's mark over the centre, on white.
// It encodes nothing.
Picture DrawTipCode() {
    constexpr int width = 260, height = 268, modules = 29, pitch = 8;
    constexpr int left = (width - modules * pitch) / 2, top = (height - modules * pitch) / 2;
    std::vector<bool> dark(modules * modules);
    std::uint64_t state = 0x5eed0f5a17e5ULL;
    auto random = [&] {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        return state;
    };
    for (int i = 0; i < modules * modules; ++i) dark[i] = random() % 100 < 47;
    auto finder = [&](int fx, int fy) {
        for (int y = -1; y <= 7; ++y) {
            for (int x = -1; x <= 7; ++x) {
                int mx = fx + x, my = fy + y;
                if (mx < 0 || my < 0 || mx >= modules || my >= modules) continue;
                int ring = std::max(std::max(-x, x - 6), std::max(-y, y - 6));  // 0 on the outer ring
                int depth = std::min(std::min(x, 6 - x), std::min(y, 6 - y));
                dark[my * modules + mx] = ring <= 0 && (depth == 0 || depth >= 2);
            }
        }
    };
    finder(0, 0);
    finder(modules - 7, 0);
    finder(0, modules - 7);
    for (int i = 8; i < modules - 8; ++i) {
        dark[6 * modules + i] = i % 2 == 0;
        dark[i * modules + 6] = i % 2 == 0;
    }
    constexpr double centre_x = width / 2.0, centre_y = height / 2.0, mark = 52, pad = 6;
    return Render(width, height, [&](double x, double y) {
        Colour white = Hex(0xffffff);
        double dx = x - centre_x, dy = y - centre_y;
        if (std::abs(dx) < mark / 2 + pad && std::abs(dy) < mark / 2 + pad) {
            return Over(white, Mark(dx / mark + 0.5, dy / mark + 0.5, 0.0));
        }
        int mx = int(std::floor((x - left) / pitch)), my = int(std::floor((y - top) / pitch));
        bool on = mx >= 0 && my >= 0 && mx < modules && my < modules && dark[my * modules + mx];
        return on ? Hex(0x161616) : white;
    });
}

enum class Glyph { Dash, Cross };

Picture DrawCaptionButton(Glyph glyph, Colour ground) {
    return Render(30, 30, [&](double x, double y) {
        Colour ink = Hex(0xf4f4f4);
        double d = glyph == Glyph::Dash ? Capsule(x, y, 10, 15, 20, 15, 1.0)
                                        : std::min(Capsule(x, y, 10, 10, 20, 20, 0.85),
                                                   Capsule(x, y, 20, 10, 10, 20, 0.85));
        return Inside(d) ? Over(ground, ink) : ground;
    });
}

Picture OnWhite(Picture p) {
    for (std::size_t i = 0; i < p.rgba.size(); i += 4) {
        int a = p.rgba[i + 3];
        for (int k = 0; k < 3; ++k) p.rgba[i + k] = std::uint8_t((p.rgba[i + k] * a + 255 * (255 - a) + 127) / 255);
        p.rgba[i + 3] = 255;
    }
    return p;
}

bool WritePng(const std::string& path, const Picture& p) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = p.width;
    image.height = p.height;
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, path.c_str(), 0, p.rgba.data(), 0, nullptr)) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), image.message);
        return false;
    }
    return true;
}

bool WriteJpeg(const std::string& path, const Picture& p, int quality) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::perror(path.c_str());
        return false;
    }
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = p.width;
    info.image_height = p.height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.optimize_coding = TRUE;
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(std::size_t(p.width) * 3);
    while (info.next_scanline < info.image_height) {
        const std::uint8_t* from = &p.rgba[std::size_t(info.next_scanline) * p.width * 4];
        for (int x = 0; x < p.width; ++x) std::copy_n(from + x * 4, 3, &row[x * 3]);
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    std::string out = std::string(argv[1]) + "/";
    bool ok = WriteJpeg(out + "tip_code.jpg", DrawTipCode(), 92);
    ok &= WriteJpeg(out + "logo.jpg", OnWhite(DrawLogo(300, 0.0)), 90);
    ok &= WritePng(out + "icon.png", DrawLogo(64, 0.02));
    ok &= WritePng(out + "minimise_normal.png", DrawCaptionButton(Glyph::Dash, Hex(0xffffff, 0.0)));
    ok &= WritePng(out + "minimise_hover.png", DrawCaptionButton(Glyph::Dash, Hex(0xffffff, 0.2)));
    ok &= WritePng(out + "minimise_pressed.png", DrawCaptionButton(Glyph::Dash, Hex(0xffffff, 0.36)));
    ok &= WritePng(out + "close_normal.png", DrawCaptionButton(Glyph::Cross, Hex(0xffffff, 0.0)));
    ok &= WritePng(out + "close_hover.png", DrawCaptionButton(Glyph::Cross, Hex(0xe81123)));
    ok &= WritePng(out + "close_pressed.png", DrawCaptionButton(Glyph::Cross, Hex(0x9b0d18)));
    return ok ? 0 : 1;
}
