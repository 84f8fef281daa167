/*
 * Reaches two image functions through a shared library opened with dlopen at first use. The
 * outcome, both function pointers or the loader's reason, stays in one function-local static, and
 * both wrappers pass through require(), which turns a stored reason into an exception before a
 * pointer is called. Pixels to write go straight to the module; a grey image comes back through a
 * callback that sizes the caller's vector.
 */
#include <Importer/MjcfToUsd/MjcfImages.h>

#include <Importer/MjcfToUsd/MjcfError.h>
#include <Importer/MjcfToUsd/MjcfImageModule.h>

#include <VqCore/Utils/ExecutablePath.h>

#include <dlfcn.h>

#include <exception>
#include <type_traits>

namespace mujoco
{
    namespace Internal
    {
        // The header's entry points and these types must agree.
        static_assert(std::is_same_v<WritePng, decltype(&MjcfImagesWritePng)>);
        static_assert(std::is_same_v<ReadGrey, decltype(&MjcfImagesReadGrey)>);

        const ImageModule& ImageModule::require() const
        {
            if (!error.empty())
            {
                throw MJCFError(std::string(), 0, "cannot load the image module that reads and writes image files: " + error);
            }
            return *this;
        }

        ImageModule openImageModule(const std::string& path)
        {
            ImageModule module;
            // RTLD_NOW makes an unresolved symbol fail here, with a reason, and not in the middle
            // of a later call.
            void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (library == nullptr)
            {
                const char* reason = dlerror();
                module.error = reason != nullptr ? reason : path + ": not loaded";
                return module;
            }
            const auto find = [&](const char* name) -> void* {
                // Clears any older error, so that the text read below belongs to this lookup.
                dlerror();
                void* symbol = dlsym(library, name);
                if (symbol == nullptr && module.error.empty())
                {
                    const char* reason = dlerror();
                    module.error = reason != nullptr ? reason : path + ": no " + name;
                }
                return symbol;
            };
            module.writePng = reinterpret_cast<WritePng>(find(ImageModuleWritePng));
            module.readGrey = reinterpret_cast<ReadGrey>(find(ImageModuleReadGrey));
            // All or nothing: with only one symbol found, its pointer is dropped too.
            if (!module.error.empty())
            {
                module.writePng = nullptr;
                module.readGrey = nullptr;
            }
            return module;
        }
    } // namespace Internal

    namespace
    {
        const Internal::ImageModule& imageModule()
        {
            // A failed load is kept as a value: an exception thrown from this initialiser would
            // leave the static unset and make the next call load again.
            static const Internal::ImageModule module =
                Internal::openImageModule(std::string(VQ::Utils::GetExecutableDirectory().c_str()) + "/" + ImageModuleFile);
            return module.require();
        }
    } // namespace

    bool writePngImage(const std::uint8_t* pixels, std::int32_t width, std::int32_t rows, std::int32_t channels,
                       const std::filesystem::path& path)
    {
        return imageModule().writePng(pixels, width, rows, channels, path.string().c_str()) != 0;
    }

    bool readGreyImage(const std::string& path, GreyImage& image)
    {
        struct Room
        {
            GreyImage& image;
            std::exception_ptr failure;
        } room{ image, nullptr };
        // An allocation failure may not unwind through the module's frames: it
        // is carried across and thrown again here.
        const auto give = [](void* caller, std::int32_t rows, std::int32_t columns, std::uint8_t** values) -> int {
            // The lambda captures nothing, so it converts to the plain function pointer; its state
            // arrives through caller.
            Room& room = *static_cast<Room*>(caller);
            try
            {
                room.image.rows = rows;
                room.image.columns = columns;
                // Widened before multiplying: 50000 x 50000 is 2500000000, more than an int32
                // holds.
                room.image.values.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
                *values = room.image.values.data();
                return 1;
            }
            catch (...)
            {
                room.failure = std::current_exception();
                return 0;
            }
        };
        const bool read = imageModule().readGrey(path.c_str(), give, &room) != 0;
        // Checked before the result, since a refused room would otherwise look like an unreadable
        // image.
        if (room.failure)
        {
            std::rethrow_exception(room.failure);
        }
        return read;
    }
} // namespace mujoco
