// Writes the fuzz targets' seed inputs, made by the program's own code:
// WAVE images from the program's header code, the session parameter texts
// the program sends for its list choices, texts in every item of the
// text-encoding list and the bytes the encoder makes of them, and the
// built-in pictures with a few small ones of other kinds.
//
//   fuzz_seeds <folder>   writes <folder>/<target>/<seed name>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// jpeglib.h uses size_t and FILE without including their headers.
#include <jpeglib.h>
#include <png.h>

#include "app/app.h"
#include "app/controls.h"
#include "app/main_window_description.h"
#include "fake_platform.h"
#include "base/text_encoding.h"

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace vw {
namespace {

using namespace control;

fs::path gOut;

void Write(const std::string& target, const std::string& name, std::string_view bytes) {
    fs::create_directories(gOut / target);
    std::ofstream file(gOut / target / name, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    if (!file) {
        std::fprintf(stderr, "cannot write %s/%s\n", target.c_str(), name.c_str());
        std::exit(1);
    }
}

void Write(const std::string& target, const std::string& name, const Bytes& bytes) {
    Write(target, name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The program started on the in-memory platform, its lists at their defaults.
struct Program {
    test::FakePlatform platform;
    App app{platform, platform.library};
    Program() { platform.LoadMainWindow(MainWindowDescription(), [this](Routine r) { Dispatch(app, r); }); }
};

// --- WAVE images ---

void PutLe32(Bytes& image, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) image[at + std::size_t(i)] = std::uint8_t(value >> (8 * i));
}

Bytes Chunk(std::string_view tag, const Bytes& body) {
    Bytes chunk(tag.begin(), tag.end());
    chunk.resize(8);
    PutLe32(chunk, 4, std::uint32_t(body.size()));
    chunk.insert(chunk.end(), body.begin(), body.end());
    if (body.size() % 2) chunk.push_back(0);
    return chunk;
}

void WriteWaveSeeds() {
    Bytes tone;
    for (int i = 0; i < 160; ++i) {
        const auto sample = std::int16_t(8000 * std::sin(i * 0.3));
        tone.push_back(std::uint8_t(sample & 0xFF));
        tone.push_back(std::uint8_t((sample >> 8) & 0xFF));
    }
    auto image = [](int formatIndex, const Bytes& audio) {
        Program program;
        program.platform.UserPick(组合框_音频格式, formatIndex);
        AudioBuffer buffer;
        if (!buffer.Append(audio.data(), audio.size())) std::exit(1);
        const std::size_t length = buffer.AudioLength();
        const auto built = BuildWaveImage(program.app, buffer.Take(), length);
        return Bytes(built.span().begin(), built.span().end());
    };
    const Bytes image16k = image(1, tone);
    Write("wave_chunks", "program-16k", image16k);
    Write("wave_chunks", "program-8k", image(0, tone));
    Write("wave_chunks", "program-1-byte", image(1, {0x7F}));

    // The program's header rearranged as other writers lay out their files.
    const Bytes fmt(image16k.begin() + 20, image16k.begin() + 36);
    const Bytes data(image16k.begin() + 44, image16k.end());
    auto riff = [](std::initializer_list<Bytes> chunks) {
        Bytes out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
        for (const Bytes& c : chunks) out.insert(out.end(), c.begin(), c.end());
        PutLe32(out, 4, std::uint32_t(out.size() - 8));
        return out;
    };
    Bytes extended = fmt;
    extended.insert(extended.end(), {0, 0});  // a size-of-extra field
    Write("wave_chunks", "list-chunk-of-odd-size-first",
          riff({Chunk("fmt ", fmt), Chunk("LIST", {'I', 'N', 'F', 'O', 'x'}), Chunk("data", data)}));
    Write("wave_chunks", "data-before-fmt", riff({Chunk("data", data), Chunk("fmt ", fmt)}));
    Write("wave_chunks", "fmt-of-18-bytes", riff({Chunk("fmt ", extended), Chunk("data", data)}));
    Bytes streamed = image16k;
    PutLe32(streamed, 4, 0xFFFFFFFF);
    PutLe32(streamed, 40, 0xFFFFFFFF);
    Write("wave_chunks", "streamed-sizes-unknown", streamed);
}

// --- session parameter texts ---

void WriteSessionParamSeeds() {
    std::set<std::string> texts;
    auto send = [&texts](auto choose) {
        Program program;
        choose(program.platform);
        program.platform.library.calls.clear();
        BeginSession(program.app);
        texts.insert(program.platform.library.calls.at(0).texts.at(0));
    };
    for (int engine = 0; engine < 3; ++engine) {
        Program probe;
        probe.platform.UserPick(组合框_引擎类型, engine);
        const int voices = probe.platform.ItemCount(组合框_发音人);
        for (int voice = 0; voice < voices; ++voice) {
            send([&](test::FakePlatform& p) {
                p.UserPick(组合框_引擎类型, engine);
                p.UserPick(组合框_发音人, voice);
            });
        }
    }
    for (ControlNumber list : {组合框_语速, 组合框_音量, 组合框_文本类型, 组合框_文本编码, 组合框_背景音,
                               组合框_音频编码, 组合框_音频格式}) {
        const int items = Program().platform.ItemCount(list);
        for (int i = 0; i < items; ++i) {
            // Of the long number lists (speed, volume) the ends are enough.
            if (items > 7 && i != 0 && i != items - 1) continue;
            send([&](test::FakePlatform& p) { p.UserPick(list, i); });
            if (list != 组合框_音频编码) continue;
            // The lowest and the highest compression level of each codec.
            send([&](test::FakePlatform& p) {
                p.UserPick(list, i);
                p.UserPick(组合框_压缩等级, 0);
            });
            send([&](test::FakePlatform& p) {
                p.UserPick(list, i);
                p.UserPick(组合框_压缩等级, p.ItemCount(组合框_压缩等级) - 1);
            });
        }
    }
    int n = 0;
    for (const std::string& text : texts) {
        char name[32];
        std::snprintf(name, sizeof name, "program-%02d", n++);
        Write("session_params", name, text);
    }
}

// --- texts ---

void WriteTextSeeds() {
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"sample", std::string(kSampleSentence)},
        {"simplified", "欢迎使用语音合成，今天天气很好。"},
        {"traditional", "歡迎使用語音合成，今天天氣很好。"},
        {"english", "Hello, world! 1, 2, 3."},
        {"spaces", " 你 好　世界　 end "},
        {"ssml", "<speak>你好<break time=\"500ms\"/>世界</speak>"},
        {"beyond-bmp", "a😀€\r\n\tz"},
    };
    Program program;
    const int items = program.platform.ItemCount(组合框_文本编码);
    for (int i = 0; i < items; ++i) {
        const std::string item = program.platform.ComboItemText(组合框_文本编码, i);
        for (const auto& [name, text] : texts) {
            Write("text_encoding", item + "-" + name, item + "\n" + text);
            const auto bytes = EncodeText(text, TextEncodingNamed(item));
            if (bytes) Write("text_decoding", item + "-" + name, item + "\n" + *bytes);
        }
    }
}

// --- pictures ---

Bytes Jpeg(int width, int height, bool grey, bool progressive) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &memory, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 75, TRUE);
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(std::size_t(width * info.input_components));
    while (info.next_scanline < info.image_height) {
        for (std::size_t x = 0; x < row.size(); ++x) row[x] = JSAMPLE((x * 7 + info.next_scanline * 13) & 0xFF);
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes out(memory, memory + size);
    std::free(memory);
    return out;
}

Bytes Png(int width, int height, png_uint_32 format) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = format;
    const bool mapped = format & PNG_FORMAT_FLAG_COLORMAP;
    if (mapped) image.colormap_entries = 4;
    const std::size_t pixels = PNG_IMAGE_SIZE(image);
    std::vector<std::uint8_t> buffer(pixels);
    for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = std::uint8_t(mapped ? i % 4 : i * 37);
    std::vector<std::uint8_t> colormap(PNG_IMAGE_COLORMAP_SIZE(image));
    for (std::size_t i = 0; i < colormap.size(); ++i) colormap[i] = std::uint8_t(i * 53);
    png_alloc_size_t size = 0;
    png_image_write_get_memory_size(image, size, 0, buffer.data(), 0, mapped ? colormap.data() : nullptr);
    Bytes out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, buffer.data(), 0,
                                   mapped ? colormap.data() : nullptr)) {
        std::fprintf(stderr, "png: %s\n", image.message);
        std::exit(1);
    }
    out.resize(size);
    return out;
}

void WritePictureSeeds() {
    for (const auto& entry : fs::directory_iterator(VW_RESOURCES)) {
        const std::string ext = entry.path().extension();
        const std::string target = ext == ".jpg" ? "jpeg" : ext == ".png" ? "png" : "";
        if (target.empty()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        Write(target, "built-in-" + entry.path().filename().string(), bytes);
    }
    Write("jpeg", "grey-9x7", Jpeg(9, 7, true, false));
    Write("jpeg", "progressive-17x5", Jpeg(17, 5, false, true));
    Write("png", "grey-5x3", Png(5, 3, PNG_FORMAT_GRAY));
    Write("png", "grey-alpha-16-bit-4x4", Png(4, 4, PNG_FORMAT_LINEAR_Y_ALPHA));
    Write("png", "rgb-3x3", Png(3, 3, PNG_FORMAT_RGB));
    Write("png", "palette-6x2", Png(6, 2, PNG_FORMAT_RGB_COLORMAP));
}

}  // namespace
}  // namespace vw

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    vw::gOut = argv[1];
    vw::WriteWaveSeeds();
    vw::WriteSessionParamSeeds();
    vw::WriteTextSeeds();
    vw::WritePictureSeeds();
    return 0;
}
