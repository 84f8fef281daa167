#pragma once
// The seven evdev library functions the Linux gamepad needs, loaded from
// "libevdev.so" at run time so that nothing links against the library: when it
// is missing or incomplete the wrapper is unusable and gamepads never connect.
// A caller may also hand in its own function table (a program linked with the
// library, or a test that plays the device). After construction it is only
// read, so one wrapper may serve every gamepad.

#include <VqCore/Module/DynamicModuleHandle.h>

#include <memory>

struct libevdev;
struct input_event;
struct input_absinfo;

namespace VqFramework
{
    class LibEVDevWrapper
    {
    public:
        struct Functions
        {
            void (*m_libevdev_free)(libevdev* dev) = nullptr;
            int (*m_libevdev_new_from_fd)(int fd, libevdev** dev) = nullptr;
            int (*m_libevdev_has_event_code)(const libevdev* dev, unsigned int type, unsigned int code) = nullptr;
            const char* (*m_libevdev_get_name)(const libevdev* dev) = nullptr;
            const char* (*m_libevdev_event_code_get_name)(unsigned int type, unsigned int code) = nullptr;
            const input_absinfo* (*m_libevdev_get_abs_info)(const libevdev* dev, unsigned int code) = nullptr;
            int (*m_libevdev_next_event)(libevdev* dev, unsigned int flags, input_event* ev) = nullptr;

            bool IsComplete() const;
        };

        //! Loads "libevdev.so" and resolves the functions; reports what it could not do.
        LibEVDevWrapper();
        //! Uses the functions given; usable when none is missing.
        explicit LibEVDevWrapper(const Functions& functions);
        ~LibEVDevWrapper();

        bool IsUsable() const { return m_usable; }
        const Functions& GetFunctions() const { return m_functions; }

    private:
        Functions m_functions;
        std::unique_ptr<VQ::DynamicModuleHandle> m_libevdevModule;
        bool m_usable = false;
    };
} // namespace VqFramework
