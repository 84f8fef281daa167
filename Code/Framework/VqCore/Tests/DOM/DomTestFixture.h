#pragma once
// Documents need the global name dictionary for their keys; reports are recorded.

#include "Common/RecordingTrace.h"

#include <VqCore/DOM/DomValue.h>
#include <VqCore/Name/NameDictionary.h>

#include <gtest/gtest.h>

#include <string>

namespace VqTest
{
    class DomFixture : public ::testing::Test
    {
    protected:
        void SetUp() override { VQ::NameDictionary::Create(); }
        void TearDown() override { VQ::NameDictionary::Destroy(); }

        static std::string Str(VQStd::string_view text) { return std::string(text.data(), text.size()); }

        RecordingTrace m_trace;
    };
} // namespace VqTest
