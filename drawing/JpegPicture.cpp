#include "JpegPicture.h"

#include <QFile>

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <dlfcn.h>
#include <jpeglib.h>
#include <type_traits>
#include <vector>

namespace {

// libjpeg, opened for one picture and closed after it: the scheme pictures
// are read at start and when the scheme or the cities change, and the
// decoder's half a megabyte need not stay mapped all day in between.
class Decoder {
public:
    Decoder() : m_handle(dlopen(HORALUX_JPEG_LIBRARY, RTLD_NOW | RTLD_LOCAL))
    {
        bool all = m_handle != nullptr;
        const auto bind = [&](auto &fn, const char *name) {
            fn = m_handle ? reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(m_handle, name)) : nullptr;
            all = all && fn;
        };
        bind(std_error, "jpeg_std_error");
        bind(CreateDecompress, "jpeg_CreateDecompress");
        bind(mem_src, "jpeg_mem_src");
        bind(read_header, "jpeg_read_header");
        bind(start_decompress, "jpeg_start_decompress");
        bind(read_scanlines, "jpeg_read_scanlines");
        bind(finish_decompress, "jpeg_finish_decompress");
        bind(destroy_decompress, "jpeg_destroy_decompress");
        m_ready = all;
    }
    ~Decoder()
    {
        if (m_handle)
            dlclose(m_handle);
    }
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;

    bool ready() const { return m_ready; }

    decltype(&::jpeg_std_error) std_error = nullptr;
    decltype(&::jpeg_CreateDecompress) CreateDecompress = nullptr;
    decltype(&::jpeg_mem_src) mem_src = nullptr;
    decltype(&::jpeg_read_header) read_header = nullptr;
    decltype(&::jpeg_start_decompress) start_decompress = nullptr;
    decltype(&::jpeg_read_scanlines) read_scanlines = nullptr;
    decltype(&::jpeg_finish_decompress) finish_decompress = nullptr;
    decltype(&::jpeg_destroy_decompress) destroy_decompress = nullptr;

private:
    void *m_handle;
    bool m_ready = false;
};

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] void onError(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    std::longjmp(err->jump, 1);
}

void onMessage(j_common_ptr) {} // libjpeg warnings stay quiet

// Pictures larger than this are not colour-scheme pictures; refuse them early.
constexpr JDIMENSION kMaxSide = 8192;

} // namespace

QImage loadJpegPicture(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    if (data.isEmpty())
        return {};
    // Outlives the jump back from an error below: closed when this returns.
    const Decoder jpeg;
    if (!jpeg.ready())
        return {};

    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    cinfo.err = jpeg.std_error(&err.pub);
    err.pub.error_exit = onError;
    err.pub.output_message = onMessage;
    // Everything that must survive a longjmp lives outside this frame's locals
    // that change after setjmp.
    QImage *volatile result = nullptr;
    std::vector<unsigned char> row;
    if (setjmp(err.jump)) {
        jpeg.destroy_decompress(&cinfo);
        delete result;
        return {};
    }
    jpeg.CreateDecompress(&cinfo, JPEG_LIB_VERSION, sizeof(cinfo)); // jpeg_create_decompress
    jpeg.mem_src(&cinfo, reinterpret_cast<const unsigned char *>(data.constData()), (unsigned long)data.size());
    jpeg.read_header(&cinfo, TRUE);
    if (cinfo.image_width == 0 || cinfo.image_height == 0 || cinfo.image_width > kMaxSide ||
        cinfo.image_height > kMaxSide) {
        jpeg.destroy_decompress(&cinfo);
        return {};
    }
    cinfo.out_color_space = JCS_RGB;
    jpeg.start_decompress(&cinfo);
    result = new QImage(int(cinfo.output_width), int(cinfo.output_height), QImage::Format_RGB32);
    row.resize(size_t(cinfo.output_width) * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = int(cinfo.output_scanline);
        JSAMPROW rows[1] = {row.data()};
        jpeg.read_scanlines(&cinfo, rows, 1);
        auto *out = reinterpret_cast<QRgb *>(result->scanLine(y));
        for (JDIMENSION x = 0; x < cinfo.output_width; ++x)
            out[x] = qRgb(row[x * 3], row[x * 3 + 1], row[x * 3 + 2]);
    }
    jpeg.finish_decompress(&cinfo);
    jpeg.destroy_decompress(&cinfo);
    QImage image = std::move(*result);
    delete result;
    return image;
}
