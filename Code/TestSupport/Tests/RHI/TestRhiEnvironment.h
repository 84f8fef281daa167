#pragma once
// Everything a renderer test needs to create hardware objects: the name
// dictionary, a registered test factory and an RHI system over its adapters,
// torn down in reverse order. Give the number of devices, or the adapters.

#include <Common/NameDictionaryScope.h>
#include <RHI/TestFactory.h>
#include <RHI/TestRhiSystem.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace VqTest::Rhi
{
    class TestRhiEnvironment
    {
    public:
        explicit TestRhiEnvironment(int deviceCount = 1)
            : TestRhiEnvironment(AdapterNames(deviceCount))
        {
        }
        explicit TestRhiEnvironment(std::vector<std::string> adapterDescriptions)
            : TestRhiEnvironment(std::move(adapterDescriptions), [](TestFactory&) {})
        {
        }
        //! Lets the test set the factory up (formats its devices support, ...) before the devices are made.
        TestRhiEnvironment(int deviceCount, const std::function<void(TestFactory&)>& configure)
            : TestRhiEnvironment(AdapterNames(deviceCount), configure)
        {
        }
        TestRhiEnvironment(std::vector<std::string> adapterDescriptions, const std::function<void(TestFactory&)>& configure)
            : m_factory(std::move(adapterDescriptions))
        {
            configure(m_factory);
            VQ::RHI::Factory::Register(&m_factory);
            m_system = std::make_unique<TestRhiSystem>();
        }
        ~TestRhiEnvironment()
        {
            m_system.reset();
            VQ::RHI::Factory::Unregister(&m_factory);
        }
        TestRhiEnvironment(const TestRhiEnvironment&) = delete;
        TestRhiEnvironment& operator=(const TestRhiEnvironment&) = delete;

        TestFactory& Factory() { return m_factory; }
        TestCallLog& Log() { return m_factory.Log(); }
        TestRhiSystem& System() { return *m_system; }
        VQ::RHI::Device& Device(int deviceIndex) { return *m_system->GetDevice(deviceIndex); }

    private:
        static std::vector<std::string> AdapterNames(int deviceCount)
        {
            std::vector<std::string> names;
            for (int index = 0; index < deviceCount; ++index)
            {
                names.push_back("Test Adapter " + std::to_string(index));
            }
            return names;
        }

        NameDictionaryScope m_names;
        TestFactory m_factory;
        std::unique_ptr<TestRhiSystem> m_system;
    };
} // namespace VqTest::Rhi
