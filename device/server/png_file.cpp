/*
 * Encodes a framebuffer as a PNG in memory and then puts it in place through a temporary file
 * beside the target. The target's name changes hands only after the data has been written, synced
 * and closed, so a failure on the way leaves an earlier picture untouched.
 */
#include "device/server/png_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// stb_image_write is compiled here, private to the device, without its warnings and without the
// sanitizers' undefined-behaviour checks (its integer tricks are deliberate).
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wall"
#pragma clang diagnostic ignored "-Wextra"
#pragma clang diagnostic ignored "-Wunused-function"
#pragma clang diagnostic ignored "-Wmissing-field-initializers"
#pragma clang attribute push(__attribute__((no_sanitize("undefined"))), apply_to = function)
#endif
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>
#if defined(__clang__)
#pragma clang attribute pop
#pragma clang diagnostic pop
#endif

namespace device {
namespace {

// The encoder may hand over its output in pieces, so each is added after the last.
void append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

} // namespace

bool write_png(const std::string& path, const std::vector<std::uint32_t>& pixels, int width,
               int height, std::string& error) {
    // Multiplied as size_t, since the product of two large ints could overflow. The encoder reads
    // width * height pixels, so the count must match exactly.
    if (width <= 0 || height <= 0 || pixels.size() != std::size_t(width) * std::size_t(height)) {
        error = "the screen has no pixels to save";
        return false;
    }
    std::vector<std::uint8_t> rgb;
    rgb.reserve(pixels.size() * 3);
    for (std::uint32_t p : pixels) {
        // The top byte is dropped: 0x00112233 becomes the bytes 11, 22, 33.
        rgb.push_back(std::uint8_t(p >> 16));
        rgb.push_back(std::uint8_t(p >> 8));
        rgb.push_back(std::uint8_t(p));
    }
    std::vector<std::uint8_t> png;
    if (!stbi_write_png_to_func(append, &png, width, height, 3, rgb.data(), width * 3)) {
        error = "the picture could not be encoded";
        return false;
    }
    // Never blocking on a FIFO someone left in the way, and never writing anything but a file.
    const std::string temporary = path + ".part";
    const int fd = ::open(temporary.c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
    struct stat st;
    // Looks at the opened descriptor, not the path, so the answer is about the very file that will
    // be written.
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        error = "cannot write " + path + ": " + temporary + " is not a regular file";
        return false;
    }
    std::FILE* f = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!f) {
        // The message is built before `close`, which could change errno. When `fdopen` fails the
        // descriptor is still ours to close; when it succeeds, `fclose` closes it.
        error = "cannot write " + path + ": " + std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // The call stands before `&& ok` here and below, so each step runs even after a failure and
    // the file is always closed.
    ok = (std::fflush(f) == 0) && ok;
    ok = (::fsync(::fileno(f)) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    // Both names are in the same directory, so the rename replaces the target in one step.
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace device
