// Writes the clock's data files into a program folder:
//   data/TimeWnd0.jpg … TimeWnd6.jpg  colour-scheme pictures (135 × 105)
//   Sound/時計.wav                     hourly chime
//   Sound/notify.wav                   short notification ding
// The clock samples the scheme colours at fixed points of the picture, so each
// picture keeps a flat patch of the wanted colour around every sample point.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Rgb {
    int r, g, b;
};

struct Scheme {
    const char *name;
    Rgb window; // sampled at the alarm box corner (window and button colour)
    Rgb accent; // 50 px above it
    Rgb text;   // 35 px above it (dial marks, readable on the white dial)
    Rgb panel;  // 16 px above it (bottom panel)
    Rgb mark;   // at (10, 30), under the dial
};

const Scheme kSchemes[7] = {
    {"black", {34, 34, 38}, {255, 196, 0}, {72, 72, 76}, {58, 58, 64}, {150, 150, 150}},
    {"navy", {22, 32, 84}, {120, 200, 255}, {24, 34, 112}, {40, 56, 128}, {170, 180, 220}},
    {"blue", {56, 116, 208}, {255, 250, 150}, {20, 70, 160}, {96, 152, 232}, {200, 224, 255}},
    {"green", {46, 132, 70}, {255, 238, 120}, {20, 90, 40}, {84, 170, 104}, {200, 240, 200}},
    {"purple", {108, 58, 148}, {255, 190, 240}, {80, 30, 120}, {144, 96, 184}, {220, 200, 240}},
    {"red", {168, 30, 40}, {255, 220, 120}, {128, 20, 30}, {204, 64, 72}, {255, 200, 200}},
    {"silver", {196, 198, 204}, {72, 112, 192}, {88, 90, 100}, {226, 228, 232}, {128, 130, 140}},
};

constexpr int W = 135, H = 105;

Rgb mix(Rgb a, Rgb b, double t)
{
    return {int(std::lround(a.r + (b.r - a.r) * t)), int(std::lround(a.g + (b.g - a.g) * t)),
            int(std::lround(a.b + (b.b - a.b) * t))};
}

Rgb lighter(Rgb c, double t) { return mix(c, {255, 255, 255}, t); }
Rgb darker(Rgb c, double t) { return mix(c, {0, 0, 0}, t); }

std::vector<uint8_t> drawScheme(const Scheme &s)
{
    std::vector<uint8_t> px(W * H * 3);
    auto put = [&](int x, int y, Rgb c) {
        uint8_t *p = &px[(y * W + x) * 3];
        p[0] = uint8_t(c.r), p[1] = uint8_t(c.g), p[2] = uint8_t(c.b);
    };
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            // A soft sheen from the top left over the window colour.
            double d = std::hypot(x - 20.0, y - 10.0) / std::hypot(W, H);
            Rgb c = lighter(s.window, std::max(0.0, 0.28 - d * 0.4));
            // Fine horizontal brushing, as on a metal case.
            if (y % 4 == 0)
                c = darker(c, 0.04);
            put(x, y, c);
        }
    }
    // The side bar to the right of the dial: accent, text, panel and window
    // bands. Sample points sit in the middle of flat bands (x 96..134).
    struct Band {
        int y0, y1;
        Rgb c;
    };
    const Band bands[] = {{24, 42, s.accent}, {44, 57, s.text}, {61, 76, s.panel}, {80, 104, s.window}};
    for (const Band &b : bands)
        for (int y = b.y0; y <= b.y1; ++y)
            for (int x = 96; x < W; ++x)
                put(x, y, b.c);
    // Thin rules between the bands.
    for (int x = 96; x < W; ++x) {
        put(x, 43, darker(s.window, 0.3));
        put(x, 59, lighter(s.window, 0.4));
        put(x, 78, darker(s.window, 0.3));
    }
    // Mark colour patch under the dial.
    for (int y = 22; y <= 38; ++y)
        for (int x = 4; x <= 18; ++x)
            put(x, y, s.mark);
    return px;
}

bool writeJpeg(const fs::path &file, const std::vector<uint8_t> &rgb)
{
    FILE *f = std::fopen(file.c_str(), "wb");
    if (!f)
        return false;
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = W;
    cinfo.image_height = H;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    // No chroma subsampling: the sampled colours stay close to the wanted ones.
    for (int i = 0; i < cinfo.num_components; ++i)
        cinfo.comp_info[i].h_samp_factor = cinfo.comp_info[i].v_samp_factor = 1;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(&rgb[cinfo.next_scanline * W * 3]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(f) == 0;
}

void put16(std::ofstream &o, uint16_t v) { o.put(char(v & 0xFF)), o.put(char(v >> 8)); }
void put32(std::ofstream &o, uint32_t v) { put16(o, uint16_t(v & 0xFFFF)), put16(o, uint16_t(v >> 16)); }

bool writeWav(const fs::path &file, const std::vector<int16_t> &samples, int rate)
{
    std::ofstream o(file, std::ios::binary);
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    o.write("RIFF", 4), put32(o, 36 + dataBytes), o.write("WAVE", 4);
    o.write("fmt ", 4), put32(o, 16), put16(o, 1), put16(o, 1), put32(o, rate), put32(o, rate * 2), put16(o, 2),
        put16(o, 16);
    o.write("data", 4), put32(o, dataBytes);
    for (int16_t s : samples)
        put16(o, uint16_t(s));
    return bool(o);
}

// A struck bell: inharmonic partials with their own decay times.
void addBell(std::vector<double> &buf, int rate, double start, double freq, double gain, double decay)
{
    struct Partial {
        double ratio, amp, decay;
    };
    const Partial partials[] = {{0.5, 0.35, 1.3}, {1.0, 1.0, 1.0}, {1.19, 0.45, 0.7}, {1.5, 0.3, 0.6},
                                {2.0, 0.4, 0.5},  {2.74, 0.2, 0.35}, {3.76, 0.12, 0.25}};
    const size_t first = size_t(start * rate);
    for (size_t i = first; i < buf.size(); ++i) {
        const double t = double(i - first) / rate;
        double v = 0;
        for (const Partial &p : partials)
            v += p.amp * std::exp(-t / (decay * p.decay)) * std::sin(2 * M_PI * freq * p.ratio * t);
        const double attack = std::min(1.0, t / 0.004);
        buf[i] += gain * attack * v;
    }
}

std::vector<int16_t> toPcm(const std::vector<double> &buf)
{
    double peak = 1e-9;
    for (double v : buf)
        peak = std::max(peak, std::abs(v));
    std::vector<int16_t> out(buf.size());
    for (size_t i = 0; i < buf.size(); ++i) {
        const double fade = std::min(1.0, double(buf.size() - i) / 2000.0);
        out[i] = int16_t(std::lround(buf[i] / peak * 0.8 * 32767 * fade));
    }
    return out;
}

std::vector<int16_t> hourlyChime(int rate)
{
    // The Westminster quarters' last phrase, then two strikes of the hour bell.
    std::vector<double> buf(size_t(rate * 6.5));
    const double E4 = 329.63, C4 = 261.63, D4 = 293.66, G3 = 196.0;
    const double notes[] = {E4, C4, D4, G3};
    for (int i = 0; i < 4; ++i)
        addBell(buf, rate, 0.05 + i * 0.62, notes[i], 0.8, 1.2);
    addBell(buf, rate, 3.0, 130.81, 1.0, 1.6);
    addBell(buf, rate, 4.3, 130.81, 1.0, 1.6);
    return toPcm(buf);
}

std::vector<int16_t> notifyDing(int rate)
{
    std::vector<double> buf(size_t(rate * 0.9));
    addBell(buf, rate, 0.0, 880.0, 0.7, 0.35);
    addBell(buf, rate, 0.12, 1318.5, 0.5, 0.3);
    return toPcm(buf);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PROGRAM_DIR\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    fs::create_directories(root / "data");
    fs::create_directories(root / "Sound");
    for (int n = 0; n < 7; ++n) {
        const fs::path file = root / "data" / ("TimeWnd" + std::to_string(n) + ".jpg");
        if (!writeJpeg(file, drawScheme(kSchemes[n]))) {
            std::fprintf(stderr, "cannot write %s\n", file.c_str());
            return 1;
        }
    }
    const int rate = 22050;
    if (!writeWav(root / "Sound" / "時計.wav", hourlyChime(rate), rate) ||
        !writeWav(root / "Sound" / "notify.wav", notifyDing(rate), rate)) {
        std::fprintf(stderr, "cannot write the sounds\n");
        return 1;
    }
    return 0;
}
