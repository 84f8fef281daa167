// Drives the Linux gamepad's readers with arbitrary bytes: the first line is a
// by-path link target for the joystick-number parser, the rest a stream of
// kernel input events (type, code, value) for the event translation, after
// which the raw state is turned into channel values.

#include <VqFramework/Input/InputDeviceGamepadLinux.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include <linux/input.h>

namespace
{
    class Pad : public VqFramework::InputDeviceGamepadLinux
    {
    public:
        using InputDeviceGamepadLinux::InputDeviceGamepadLinux;
        using InputDeviceGamepadLinux::ProcessRawGamepadState;
    };
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t lineEnd = input.find('\n');
    VQ::u32 number = 0;
    VqFramework::ParseJoystickNumberFromLinkTarget(input.substr(0, lineEnd), number);
    if (lineEnd == std::string_view::npos)
    {
        return 0;
    }

    VqFramework::InputDeviceGamepad gamepad(VqFramework::InputDeviceId("gamepad", number % 4), nullptr);
    Pad pad(gamepad, std::make_shared<VqFramework::LibEVDevWrapper>(VqFramework::LibEVDevWrapper::Functions{}), "/nonexistent");
    std::size_t offset = lineEnd + 1;
    while (offset + 8 <= size)
    {
        input_event event{};
        std::uint16_t type = 0;
        std::uint16_t code = 0;
        std::int32_t value = 0;
        std::memcpy(&type, data + offset, 2);
        std::memcpy(&code, data + offset + 2, 2);
        std::memcpy(&value, data + offset + 4, 4);
        event.type = type;
        event.code = code;
        event.value = value;
        pad.ProcessEvent(event);
        offset += 8;
    }
    pad.ProcessRawGamepadState(pad.GetRawGamepadState());
    return 0;
}
