#pragma once
// A running pass system for render pipeline tests: test passes by template
// name, parent templates of named children, pipeline descriptors, and reads
// of the warnings and the children's enabled state.

#include "Pass/PassSystemTestFixture.h"

#include <Lumora/RPI.Public/RenderPipeline.h>

#include <string>
#include <vector>

namespace RpiTest
{
    class RenderPipelineTest : public PassSystemTest
    {
    protected:
        void SetUp() override
        {
            PassSystemTest::SetUp();
            m_passSystem.AddPassCreator(VQ::Name("TestPass"), [](const PassDescriptor& descriptor) { return Ptr<Pass>(TestPass::Create(descriptor).get()); });
        }

        //! A parent template whose children are test passes of the given names.
        std::shared_ptr<PassTemplate> AddParentTemplate(const char* name, const std::vector<const char*>& children)
        {
            std::shared_ptr<PassTemplate> childTemplate = m_passSystem.HasTemplate(VQ::Name("TestPassTemplate"))
                ? nullptr
                : MakeTemplate("TestPassTemplate", "TestPass");
            if (childTemplate)
            {
                EXPECT_TRUE(m_passSystem.AddPassTemplate(childTemplate->m_name, childTemplate));
            }
            std::shared_ptr<PassTemplate> parent = MakeTemplate(name, "ParentPass");
            for (const char* child : children)
            {
                parent->AddPassRequest(MakeRequest(child, "TestPassTemplate"));
            }
            EXPECT_TRUE(m_passSystem.AddPassTemplate(parent->m_name, parent));
            return parent;
        }

        static RenderPipelineDescriptor MakePipelineDescriptor(const char* name, const char* rootTemplate = "", const char* aaMethod = "MSAA")
        {
            RenderPipelineDescriptor descriptor;
            descriptor.m_name = name;
            descriptor.m_rootPassTemplate = rootTemplate;
            descriptor.m_defaultAAMethod = aaMethod;
            return descriptor;
        }

        bool Warned(const std::string& text) const
        {
            for (const std::string& warning : m_trace.Warnings())
            {
                if (warning.find(text) != std::string::npos)
                {
                    return true;
                }
            }
            return false;
        }

        static bool ChildEnabled(const RenderPipelinePtr& pipeline, const char* name)
        {
            const Ptr<Pass> child = pipeline->GetRootPass()->FindChildPass(VQ::Name(name));
            EXPECT_TRUE(child) << name;
            return child && child->IsEnabled();
        }
    };

    //! The passes the anti-aliasing methods switch.
    inline const std::vector<const char*> AAPasses = { "SMAA1xApplyLinearHDRColorPass", "TaaPass", "ContrastAdaptiveSharpeningPass" };
} // namespace RpiTest
