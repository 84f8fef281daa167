#pragma once
// The machine's hardware name (uname's machine field) and the memory the
// system reports in GiB, each read once at construction. A failed read leaves
// the value empty (and 0 for the memory) without a message. The GPU model is
// given by whoever enumerated the graphics devices. Every rule is an ECMAScript
// regular expression matched against the whole value text; a rule that is none
// (or is longer than 1024 characters) is reported as a warning and matches nothing.

#include <VqFramework/Device/DeviceAttribute.h>

namespace VqFramework
{
    //! Its rules are regular expressions that must match the whole model name.
    class DeviceAttributeDeviceModel final : public DeviceAttribute
    {
    public:
        DeviceAttributeDeviceModel();

        VQStd::string_view GetName() const override { return m_name; }
        VQStd::string_view GetDescription() const override { return m_description; }
        bool Evaluate(VQStd::string_view rule) const override;
        //! The model as a VQStd::string.
        VQStd::any GetValue() const override { return m_value; }

    private:
        VQStd::string m_name = "DeviceModel";
        VQStd::string m_description = "Device Model";
        VQStd::string m_value;
    };

    //! Its rules are regular expressions that must match the whole size text, such as "(1[6-9]|[2-9][0-9])\..*" (16 to 99 GiB).
    class DeviceAttributeRAM final : public DeviceAttribute
    {
    public:
        DeviceAttributeRAM();
        //! Reads the memory from a file in the form of /proc/meminfo.
        explicit DeviceAttributeRAM(const char* memInfoPath);

        VQStd::string_view GetName() const override { return m_name; }
        VQStd::string_view GetDescription() const override { return m_description; }
        bool Evaluate(VQStd::string_view rule) const override;
        //! The GiB as a float.
        VQStd::any GetValue() const override { return m_value; }
        const VQStd::string& GetValueText() const { return m_valueText; }

    private:
        VQStd::string m_name = "RAM";
        VQStd::string m_description = "RAM available to OS in GiB, usually less than the physically installed RAM.";
        float m_value = 0.0f;
        VQStd::string m_valueText;
    };

    //! Its rules are regular expressions; one matching the whole of any GPU name is enough.
    class DeviceAttributeGPUModel final : public DeviceAttribute
    {
    public:
        explicit DeviceAttributeGPUModel(const VQStd::vector<VQStd::string_view>& names);

        VQStd::string_view GetName() const override { return m_name; }
        VQStd::string_view GetDescription() const override { return m_description; }
        bool Evaluate(VQStd::string_view rule) const override;
        //! A copy of the names as a VQStd::vector<VQStd::string>.
        VQStd::any GetValue() const override { return m_value; }

    private:
        VQStd::string m_name = "GPUModel";
        VQStd::string m_description = "Model of the GPU(s) being used.";
        VQStd::vector<VQStd::string> m_value;
    };
} // namespace VqFramework
