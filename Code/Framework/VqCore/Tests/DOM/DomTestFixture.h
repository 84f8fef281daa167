#pragma once
// Documents need the global name dictionary for their keys; reports are recorded.

#include "Common/RecordingTrace.h"

#include <VqCore/DOM/Backends/JSON/JsonBackend.h>
#include <VqCore/DOM/DomUtils.h>
#include <VqCore/DOM/DomValue.h>
#include <VqCore/Name/NameDictionary.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace VqTest
{
    class DomFixture : public ::testing::Test
    {
    protected:
        void SetUp() override { VQ::NameDictionary::Create(); }
        void TearDown() override { VQ::NameDictionary::Destroy(); }

        static std::string Str(VQStd::string_view text) { return std::string(text.data(), text.size()); }

        //! A value read from JSON text; a null value (and a test failure) when the text does not parse.
        static VQ::Dom::Value Json(const char* text)
        {
            VQ::Dom::JsonBackend<> backend;
            auto value = VQ::Dom::Utils::SerializedStringToValue(backend, text, VQ::Dom::Lifetime::Temporary);
            EXPECT_TRUE(value.IsSuccess()) << text;
            return value.IsSuccess() ? value.GetValue() : VQ::Dom::Value();
        }
        static std::string Text(const VQ::Dom::Value& value)
        {
            VQ::Dom::JsonBackend<> backend;
            VQStd::string text;
            VQ::Dom::Utils::ValueToSerializedString(backend, value, text);
            return Str(text);
        }

        using WriteCalls = std::function<VQ::Dom::Visitor::Result(VQ::Dom::Visitor&)>;
        //! Writes whose every call is accepted yet which stop inside a container, named for the failure trace.
        static std::vector<std::pair<const char*, WriteCalls>> WritesLeftOpen()
        {
            using VQ::Dom::Visitor;
            return {
                { "an open object", [](Visitor& w) { return w.StartObject(); } },
                { "an open array with a value", [](Visitor& w) { w.StartArray(); return w.Int64(1); } },
                { "an object waiting for a value", [](Visitor& w) { w.StartObject(); return w.Key(VQ::Name("a")); } },
                { "an object in a closed-off array", [](Visitor& w) { w.StartArray(); w.StartObject(); return w.EndObject(0); } },
            };
        }

        RecordingTrace m_trace;
    };
} // namespace VqTest
