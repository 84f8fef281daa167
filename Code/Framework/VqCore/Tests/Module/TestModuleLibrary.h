#pragma once
// Opens the test module library for the length of a test, so that its
// counters outlive the handles under test, and tells it to create and destroy
// a small module whose one system component is PlainSecond. Calls() records
// "create" and "destroy" as the library's entry points run.

#include <VqCore/Module/Module.h>

#include "Common/RecordingTrace.h"
#include "Component/ComponentTestTypes.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace VqTest
{
    class LibraryModule : public VQ::Module
    {
    public:
        VQ_RTTI(LibraryModule, "{7D000000-0000-4000-8000-000000000001}", VQ::Module)
        LibraryModule() { m_descriptors = { PlainSecond::CreateDescriptor() }; }
        VQStd::vector<VQ::Uuid> GetRequiredSystemComponents() const override { return { PlainSecond::RTTI_Type() }; }
    };

    inline std::vector<std::string>& Calls()
    {
        static std::vector<std::string> s_calls;
        return s_calls;
    }

    class TestModuleLibrary : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            Calls().clear();
            m_library = dlopen(VQ_TEST_DYNAMIC_MODULE, RTLD_NOW);
            ASSERT_NE(m_library, nullptr) << dlerror();
            m_setFactory = reinterpret_cast<SetFactory>(dlsym(m_library, "SetModuleFactory"));
            m_initializeCount = reinterpret_cast<Count>(dlsym(m_library, "GetInitializeCount"));
            m_uninitializeCount = reinterpret_cast<Count>(dlsym(m_library, "GetUninitializeCount"));
            m_setFactory(
                []() -> void*
                {
                    Calls().push_back("create");
                    return static_cast<VQ::Module*>(new LibraryModule());
                },
                [](void* module)
                {
                    Calls().push_back("destroy");
                    delete static_cast<VQ::Module*>(module);
                });
        }
        void TearDown() override
        {
            if (m_library)
            {
                m_setFactory(nullptr, nullptr);
                dlclose(m_library);
            }
        }

        using SetFactory = void (*)(void* (*)(), void (*)(void*));
        using Count = int (*)();
        RecordingTrace m_trace;
        void* m_library = nullptr;
        SetFactory m_setFactory = nullptr;
        Count m_initializeCount = nullptr;
        Count m_uninitializeCount = nullptr;
    };

} // namespace VqTest
