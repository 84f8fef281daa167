#include <Importer/MjcfToUsd/Model/MjcfBuiltinTexture.h>

#include <Importer/MjcfToUsd/Common/MjcfAttributes.h>
#include <Importer/MjcfToUsd/Common/MjcfError.h>
#include <Importer/MjcfToUsd/Common/MjcfFileCopy.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QString>
#include <tinyxml2.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>
#include <span>
#include <string_view>

namespace mujoco
{
    namespace
    {
        template<typename Value>
        struct Keyword
        {
            std::string_view text;
            Value value;
        };

        constexpr Keyword<BuiltinTexture::Kind> Kinds[] = {
            { "checker", BuiltinTexture::Kind::Checker },
            { "gradient", BuiltinTexture::Kind::Gradient },
            { "flat", BuiltinTexture::Kind::Flat },
        };
        constexpr Keyword<BuiltinTexture::Mark> Marks[] = {
            { "none", BuiltinTexture::Mark::None },
            { "edge", BuiltinTexture::Mark::Edge },
            { "cross", BuiltinTexture::Mark::Cross },
            { "random", BuiltinTexture::Mark::Random },
        };

        template<typename Value, std::size_t N>
        Value Lookup(const tinyxml2::XMLElement& element, const char* attribute, const Keyword<Value> (&table)[N], Value fallback)
        {
            const char* text = element.Attribute(attribute);
            if (text == nullptr)
            {
                return fallback;
            }
            for (const Keyword<Value>& keyword : table)
            {
                if (keyword.text == text)
                {
                    return keyword.value;
                }
            }
            throw MJCFError(&element, std::string("unknown ") + attribute + " \"" + text + "\"");
        }

        void ReadSide(const tinyxml2::XMLElement& element, const char* attribute, std::int32_t& side)
        {
            readNumbersAttribute(&element, attribute, std::span<std::int32_t>(&side, 1), NumberPolicy::Refuse);
            if (side < 1 || side > MaxBuiltinTextureSide)
            {
                throw MJCFError(&element, std::string("builtin texture ") + attribute + " " + std::to_string(side) + " is not between 1 and " +
                                              std::to_string(MaxBuiltinTextureSide));
            }
        }

        using Pixel = std::array<std::uint8_t, 3>;

        Pixel Bytes(const std::array<float, 3>& rgb)
        {
            return { channelByte(255.0 * rgb[0]), channelByte(255.0 * rgb[1]), channelByte(255.0 * rgb[2]) };
        }

        //! Colour between rgb2 (pos -1) and rgb1 (pos +1) on MuJoCo's soft curve.
        Pixel Blend(const BuiltinTexture& texture, double pos)
        {
            if (std::isnan(pos))
            {
                // A side of one pixel leaves MuJoCo's gradient without a scale; it compiles black.
                return {};
            }
            const double correction = 1.0 / std::sqrt(2.0);
            const double alpha = std::clamp(0.5 * (1.0 + pos / std::sqrt(1.0 + pos * pos) / correction), 0.0, 1.0);
            Pixel pixel{};
            for (std::size_t j = 0; j < 3; ++j)
            {
                pixel[j] = channelByte(255.0 * (alpha * texture.rgb1[j] + (1.0 - alpha) * texture.rgb2[j]));
            }
            return pixel;
        }

        //! -1 at the first of count samples, +1 at the last; not a number for a single one.
        double Spread(std::int32_t index, std::int32_t count)
        {
            return count > 1 ? 2.0 * index / static_cast<double>(count - 1) - 1.0 : std::nan("");
        }

        //! Where a gradient stands at pixel (x, y) of a face, both -1..1, y up:
        //! on a 2-D texture by the distance from the centre; on a cube or skybox
        //! by the elevation of the pixel's direction over the horizon of the +y
        //! axis, the 2-D one's +1 at the zenith and -1 at the nadir.
        double GradientPosition(bool cube, int face, double x, double y)
        {
            if (!cube)
            {
                return 1.0 - 2.0 * std::sqrt(x * x + y * y);
            }
            const double pi = std::acos(-1.0);
            const double up = face == 2 ? 1.0 : face == 3 ? -1.0 : y;
            return 2.0 * std::asin(up / std::sqrt(1.0 + x * x + y * y)) / pi;
        }

        //! One face of width x height into pixels, the two colours swapped when swap is set.
        void BakeFace(const BuiltinTexture& texture, int face, bool swap, std::uint8_t* pixels)
        {
            const std::int32_t width = texture.width;
            const std::int32_t height = texture.height;
            const Pixel one = Bytes(swap ? texture.rgb2 : texture.rgb1);
            const Pixel two = Bytes(swap ? texture.rgb1 : texture.rgb2);
            const Pixel mark = Bytes(texture.markrgb);
            const auto put = [&](std::int32_t row, std::int32_t column, const Pixel& pixel) {
                std::copy(pixel.begin(), pixel.end(), pixels + 3 * (static_cast<std::size_t>(row) * width + column));
            };
            for (std::int32_t r = 0; r < height; ++r)
            {
                for (std::int32_t c = 0; c < width; ++c)
                {
                    switch (texture.kind)
                    {
                    case BuiltinTexture::Kind::Gradient:
                    {
                        const double x = Spread(c, width);
                        const double y = -Spread(r, height);
                        put(r, c, Blend(texture, GradientPosition(texture.cube, face, x, y)));
                        break;
                    }
                    case BuiltinTexture::Kind::Checker:
                        put(r, c, (r < height / 2) == (c < width / 2) ? one : two);
                        break;
                    case BuiltinTexture::Kind::Flat:
                        put(r, c, one);
                        break;
                    }
                }
            }
            if (texture.mark == BuiltinTexture::Mark::Edge)
            {
                for (std::int32_t r = 0; r < height; ++r)
                {
                    put(r, 0, mark);
                    put(r, width - 1, mark);
                }
                for (std::int32_t c = 0; c < width; ++c)
                {
                    put(0, c, mark);
                    put(height - 1, c, mark);
                }
            }
            else if (texture.mark == BuiltinTexture::Mark::Cross)
            {
                for (std::int32_t r = 0; r < height; ++r)
                {
                    put(r, width / 2, mark);
                }
                for (std::int32_t c = 0; c < width; ++c)
                {
                    put(height / 2, c, mark);
                }
            }
        }
    } // namespace

    std::uint8_t channelByte(double value)
    {
        // A colour from the file may lie anywhere: converting it to a byte as it
        // stands would be undefined for most values.
        if (!(value > 0.0))
        {
            return 0;
        }
        if (value >= 4294967295.0)
        {
            return 255;
        }
        return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) & 0xff);
    }

    BuiltinTexture readBuiltinTexture(const tinyxml2::XMLElement& element, const std::string& type)
    {
        BuiltinTexture texture;
        texture.kind = Lookup(element, "builtin", Kinds, BuiltinTexture::Kind::Flat);
        texture.mark = Lookup(element, "mark", Marks, BuiltinTexture::Mark::None);
        texture.cube = type != "2d";
        readNumbersAttribute(&element, "rgb1", std::span<float>(texture.rgb1), NumberPolicy::Refuse);
        readNumbersAttribute(&element, "rgb2", std::span<float>(texture.rgb2), NumberPolicy::Refuse);
        readNumbersAttribute(&element, "markrgb", std::span<float>(texture.markrgb), NumberPolicy::Refuse);
        readNumbersAttribute(&element, "random", std::span<float>(&texture.random, 1), NumberPolicy::Refuse);
        ReadSide(element, "width", texture.width);
        if (texture.cube)
        {
            // A cube's faces are square: MuJoCo takes their side from the width alone.
            texture.height = texture.width;
        }
        else
        {
            ReadSide(element, "height", texture.height);
        }
        return texture;
    }

    std::string unbakedPart(const BuiltinTexture& texture)
    {
        if (texture.mark == BuiltinTexture::Mark::Random && texture.random > 0.0f)
        {
            return "mark \"random\"";
        }
        return std::string();
    }

    std::int32_t bakedRows(const BuiltinTexture& texture)
    {
        return texture.cube ? 6 * texture.width : texture.height;
    }

    std::vector<std::uint8_t> bakeBuiltinTexture(const BuiltinTexture& texture)
    {
        const std::size_t faceBytes = 3 * static_cast<std::size_t>(texture.width) * texture.height;
        std::vector<std::uint8_t> pixels(texture.cube ? 6 * faceBytes : faceBytes);
        const int faces = texture.cube ? 6 : 1;
        for (int face = 0; face < faces; ++face)
        {
            // MuJoCo's +z and -z faces start their checker with the second colour,
            // and a flat cube's -y face takes the second colour.
            const bool swap = texture.cube && ((texture.kind == BuiltinTexture::Kind::Checker && face >= 4) ||
                                               (texture.kind == BuiltinTexture::Kind::Flat && face == 3));
            BakeFace(texture, face, swap, pixels.data() + face * faceBytes);
        }
        return pixels;
    }

    namespace
    {
        //! The PNG files encoded last, by their pixels. The models of a batch
        //! often share textures (a checker floor, a gradient sky, the same
        //! robot in several scenes), and encoding takes most of the time a
        //! texture costs, while the same pixels always encode to the same bytes.
        class EncodedPngs
        {
        public:
            //! The PNG bytes of these pixels, encoded now unless they were lately.
            QByteArray Encode(const std::uint8_t* pixels, std::int32_t width, std::int32_t rows, std::int32_t channels)
            {
                const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(rows) * static_cast<std::size_t>(channels);
                {
                    std::lock_guard lock(m_mutex);
                    for (const Entry& entry : m_entries)
                    {
                        if (entry.width == width && entry.rows == rows && entry.channels == channels &&
                            std::memcmp(entry.pixels.data(), pixels, size) == 0)
                        {
                            return entry.png;
                        }
                    }
                }
                const QImage image(pixels, width, rows, channels * width, channels == 3 ? QImage::Format_RGB888 : QImage::Format_RGBA8888);
                QByteArray png;
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                if (!image.save(&buffer, "PNG"))
                {
                    return QByteArray();
                }
                if (size <= MaxPixelBytes)
                {
                    std::lock_guard lock(m_mutex);
                    m_entries.push_front(Entry{ width, rows, channels, std::vector<std::uint8_t>(pixels, pixels + size), png });
                    if (m_entries.size() > MaxEntries)
                    {
                        m_entries.pop_back();
                    }
                }
                return png;
            }

        private:
            static constexpr std::size_t MaxEntries = 4;
            static constexpr std::size_t MaxPixelBytes = std::size_t(16) << 20;
            struct Entry
            {
                std::int32_t width;
                std::int32_t rows;
                std::int32_t channels;
                std::vector<std::uint8_t> pixels;
                QByteArray png;
            };
            std::mutex m_mutex;
            std::deque<Entry> m_entries;
        };

        //! The PNG files of the builtin textures written last, by their recipe:
        //! a batch's models share them as they share encoded pixels, and a
        //! skybox's pixels take megabytes to bake and to compare again.
        class BakedPngs
        {
        public:
            QByteArray Find(const BuiltinTexture& texture)
            {
                std::lock_guard lock(m_mutex);
                for (const auto& [recipe, png] : m_entries)
                {
                    if (recipe == texture)
                    {
                        return png;
                    }
                }
                return QByteArray();
            }

            void Keep(const BuiltinTexture& texture, const QByteArray& png)
            {
                std::lock_guard lock(m_mutex);
                m_entries.emplace_front(texture, png);
                if (m_entries.size() > MaxEntries)
                {
                    m_entries.pop_back();
                }
            }

        private:
            static constexpr std::size_t MaxEntries = 4;
            std::mutex m_mutex;
            std::deque<std::pair<BuiltinTexture, QByteArray>> m_entries;
        };

        EncodedPngs& Encoded()
        {
            static EncodedPngs encoded;
            return encoded;
        }

        //! Fails with errno set to the system's reason (0 for an image that could not be encoded).
        bool WritePng(const QByteArray& png, const std::filesystem::path& path)
        {
            if (png.isEmpty())
            {
                errno = 0;
                return false;
            }
            std::string ignored;
            return writeFileWhole(path, png.constData(), static_cast<std::size_t>(png.size()), false, ignored);
        }
    } // namespace

    bool writeTexturePixelsPng(const std::uint8_t* pixels, std::int32_t width, std::int32_t rows, std::int32_t channels,
                               const std::filesystem::path& path)
    {
        if (channels != 3 && channels != 4)
        {
            errno = 0;
            return false;
        }
        return WritePng(Encoded().Encode(pixels, width, rows, channels), path);
    }

    bool writeBuiltinTexturePng(const BuiltinTexture& texture, const std::filesystem::path& path)
    {
        static BakedPngs baked;
        QByteArray png = baked.Find(texture);
        if (png.isEmpty())
        {
            const std::vector<std::uint8_t> pixels = bakeBuiltinTexture(texture);
            png = Encoded().Encode(pixels.data(), texture.width, bakedRows(texture), 3);
            if (!png.isEmpty())
            {
                baked.Keep(texture, png);
            }
        }
        return WritePng(png, path);
    }
} // namespace mujoco
