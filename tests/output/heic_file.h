#pragma once
// A HEIC picture such as a phone takes, written through libheif's own encoder: steel blue above,
// sand below, so a test can tell it was read upright and whole. With AV1, an AVIF picture.
#include <QFile>
#include <QString>
#include <libheif/heif.h>
#include <memory>

inline bool writeHeic(const QString& path, int width, int height,
                      heif_compression_format format = heif_compression_HEVC)
{
    heif_image* raw = nullptr;
    if (heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &raw).code != heif_error_Ok)
        return false;
    std::unique_ptr<heif_image, void (*)(const heif_image*)> img(raw, heif_image_release);
    if (heif_image_add_plane(raw, heif_channel_interleaved, width, height, 8).code != heif_error_Ok)
        return false;
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(raw, heif_channel_interleaved, &stride);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* px = plane + y * stride + 3 * x;
            const bool top = y < height / 2;
            px[0] = top ? 70 : 200;
            px[1] = top ? 130 : 160;
            px[2] = top ? 180 : 90;
        }
    std::unique_ptr<heif_context, void (*)(heif_context*)> ctx(heif_context_alloc(), heif_context_free);
    heif_encoder* encoder = nullptr;
    if (heif_context_get_encoder_for_format(ctx.get(), format, &encoder).code != heif_error_Ok)
        return false;
    std::unique_ptr<heif_encoder, void (*)(heif_encoder*)> enc(encoder, heif_encoder_release);
    heif_encoder_set_lossy_quality(encoder, 90);
    if (heif_context_encode_image(ctx.get(), raw, encoder, nullptr, nullptr).code != heif_error_Ok)
        return false;
    return heif_context_write_to_file(ctx.get(), QFile::encodeName(path).constData()).code == heif_error_Ok;
}
