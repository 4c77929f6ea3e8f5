#include "host/lib/frame_files.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <ImfOutputFile.h>
#include <png.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

#include "host/lib/frame_raw.h"

namespace host {
namespace {

const char* const kChannels[4] = {"R", "G", "B", "A"};

bool IsExr(const std::string& path) {
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  for (char& c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".exr";
}

// The world's pixels as RGBA floats, rows in picture order, no padding.
std::vector<float> RgbaFloats(const World& w) {
  std::vector<float> out(size_t(w.def.width) * w.def.height * 4);
  for (int32_t y = 0; y < w.def.height; ++y)
    for (int32_t x = 0; x < w.def.width; ++x) {
      float bgra[4];
      if (w.format == PrPixelFormat_BGRA_4444_32f) {
        std::memcpy(bgra, w.Row(y) + x * 16, 16);
      } else {
        for (int c = 0; c < 4; ++c) bgra[c] = w.Row(y)[x * 4 + c] / 255.0f;
      }
      float* o = &out[(size_t(y) * w.def.width + x) * 4];
      o[0] = bgra[2], o[1] = bgra[1], o[2] = bgra[0], o[3] = bgra[3];
    }
  return out;
}

void StoreRgba(World* w, int32_t x, int32_t y, const float rgba[4]) {
  uint8_t* p = w->Row(y) + x * BytesPerPixel(w->format);
  const float bgra[4] = {rgba[2], rgba[1], rgba[0], rgba[3]};
  if (w->format == PrPixelFormat_BGRA_4444_32f) {
    std::memcpy(p, bgra, 16);
    return;
  }
  for (int c = 0; c < 4; ++c)
    p[c] = uint8_t(std::lround(std::min(std::max(bgra[c], 0.0f), 1.0f) * 255.0f));
}

bool WritePngFrame(const std::string& path, const World& w, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(w.def.width);
  image.height = png_uint_32(w.def.height);
  image.format = PNG_FORMAT_BGRA;
  if (!png_image_write_to_file(&image, path.c_str(), 0, w.def.data, w.def.rowbytes, nullptr)) {
    *error = path + ": " + image.message;
    return false;
  }
  return true;
}

bool WriteExrFrame(const std::string& path, const World& w, std::string* error) {
  std::vector<float> rgba = RgbaFloats(w);
  try {
    Imf::Header header(w.def.width, w.def.height);
    Imf::FrameBuffer frame;
    for (int c = 0; c < 4; ++c) {
      header.channels().insert(kChannels[c], Imf::Channel(Imf::FLOAT));
      frame.insert(kChannels[c], Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(&rgba[c]),
                                            sizeof(float) * 4, sizeof(float) * 4 * w.def.width));
    }
    Imf::OutputFile file(path.c_str(), header);
    file.setFrameBuffer(frame);
    file.writePixels(w.def.height);
  } catch (const std::exception& e) {
    *error = path + ": " + e.what();
    return false;
  }
  return true;
}

bool ReadExrFrame(const std::string& path, PrPixelFormat format, World* world,
                  std::string* error) {
  try {
    Imf::InputFile file(path.c_str());
    const auto box = file.header().dataWindow();
    const int32_t w = box.max.x - box.min.x + 1, h = box.max.y - box.min.y + 1;
    std::vector<float> rgba(size_t(w) * h * 4, 1.0f);
    // The slices address the data window's origin; alpha defaults to opaque when absent.
    char* base = reinterpret_cast<char*>(rgba.data()) -
                 (int64_t(box.min.y) * w + box.min.x) * 4 * int64_t(sizeof(float));
    Imf::FrameBuffer frame;
    for (int c = 0; c < 4; ++c)
      frame.insert(kChannels[c], Imf::Slice(Imf::FLOAT, base + c * sizeof(float),
                                            sizeof(float) * 4, sizeof(float) * 4 * w, 1, 1,
                                            c == 3 ? 1.0 : 0.0));
    file.setFrameBuffer(frame);
    file.readPixels(box.min.y, box.max.y);
    MakeWorld(world, w, h, format);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) StoreRgba(world, x, y, &rgba[(size_t(y) * w + x) * 4]);
  } catch (const std::exception& e) {
    *error = path + ": " + e.what();
    return false;
  }
  return true;
}

bool ReadPngFrame(const std::string& path, PrPixelFormat format, World* world,
                  std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    *error = path + ": " + image.message;
    return false;
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    *error = path + ": " + image.message;
    return false;
  }
  MakeWorld(world, int32_t(image.width), int32_t(image.height), format);
  for (int32_t y = 0; y < int32_t(image.height); ++y)
    for (int32_t x = 0; x < int32_t(image.width); ++x) {
      const uint8_t* p = &pixels[(size_t(y) * image.width + x) * 4];
      const float rgba[4] = {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
      StoreRgba(world, x, y, rgba);
    }
  return true;
}

}  // namespace

bool WriteFrameFile(const std::string& path, const World& world, std::string* error) {
  if (IsRawFramePath(path)) return WriteRawFrame(path, world, error);
  if (world.format == PrPixelFormat_BGRA_4444_32f) return WriteExrFrame(path, world, error);
  return WritePngFrame(path, world, error);
}

bool ReadFrameFile(const std::string& path, PrPixelFormat format, World* world,
                   std::string* error) {
  if (IsRawFramePath(path)) return ReadRawFrame(path, format, world, error);
  if (IsExr(path)) return ReadExrFrame(path, format, world, error);
  return ReadPngFrame(path, format, world, error);
}

}  // namespace host
