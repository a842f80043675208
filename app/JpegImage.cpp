#include "app/JpegImage.h"

#include <csetjmp>
#include <cstdio>
#include <memory>

// jpeglib.h expects size_t and FILE to be declared first.
#include <jpeglib.h>

namespace {

struct TJpegErrorManager {
    jpeg_error_mgr Public;
    std::jmp_buf JumpBuffer;
};

// libjpeg's default error_exit calls exit(); jump back to the decoder instead.
[[noreturn]] void OnJpegError(j_common_ptr Info) {
    auto* Manager = reinterpret_cast<TJpegErrorManager*>(Info->err);
    std::longjmp(Manager->JumpBuffer, 1);
}

// Warnings (e.g. a truncated file) are tolerated: the decoder fills the rest itself.
void OnJpegMessage(j_common_ptr, int) {}

struct TFileCloser {
    void operator()(std::FILE* File) const { std::fclose(File); }
};

// Kept free of C++ objects with destructors between setjmp and longjmp.
bool Decode(std::FILE* File, QImage& Image) {
    jpeg_decompress_struct Info;
    TJpegErrorManager Errors;
    Info.err = jpeg_std_error(&Errors.Public);
    Errors.Public.error_exit = OnJpegError;
    Errors.Public.emit_message = OnJpegMessage;
    if (setjmp(Errors.JumpBuffer)) {
        jpeg_destroy_decompress(&Info);
        return false;
    }
    jpeg_create_decompress(&Info);
    jpeg_stdio_src(&Info, File);
    jpeg_read_header(&Info, TRUE);
    Info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&Info);
    Image = QImage(static_cast<int>(Info.output_width), static_cast<int>(Info.output_height),
                   QImage::Format_RGB888);
    if (Image.isNull()) {
        jpeg_destroy_decompress(&Info);
        return false;
    }
    while (Info.output_scanline < Info.output_height) {
        JSAMPROW Row = Image.scanLine(static_cast<int>(Info.output_scanline));
        jpeg_read_scanlines(&Info, &Row, 1);
    }
    jpeg_finish_decompress(&Info);
    jpeg_destroy_decompress(&Info);
    return true;
}

}  // namespace

QImage LoadJpegImage(const QString& Path) {
    std::unique_ptr<std::FILE, TFileCloser> File(std::fopen(Path.toLocal8Bit().constData(), "rb"));
    if (!File) return {};
    QImage Image;
    if (!Decode(File.get(), Image)) return {};
    return Image;
}
