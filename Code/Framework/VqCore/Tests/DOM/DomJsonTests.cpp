/*
 * Checks the way between JSON text, RapidJSON documents and DOM values, which meet in one visitor
 * interface. Readers and the RapidJSON walk send calls to a visitor, while the stream writer and
 * the RapidJSON value writer receive such calls and build text or a document. Many tests therefore
 * drive a writer by hand or record the calls a reader makes. The order of calls is the contract: a
 * key before each member value, a matching close for each open container, and a close of the
 * outermost one, at which the stream writer flushes its cache.
 */
#include "DomTestFixture.h"

#include <VqCore/DOM/Backends/JSON/JsonBackend.h>
#include <VqCore/DOM/Backends/JSON/JsonSerializationUtils.h>
#include <VqCore/DOM/DomUtils.h>
#include <VqCore/DOM/DomValueWriter.h>
#include <VqCore/IO/ByteContainerStream.h>

#include <Tests/IO/ShortWriteStream.h>

#include <functional>
#include <limits>
#include <vector>

namespace
{
    using VQ::Dom::Lifetime;
    using VQ::Dom::Type;
    using VQ::Dom::Value;
    using VQ::Dom::Visitor;
    using VQ::Dom::VisitorErrorCode;
    using namespace VQ::Dom::Json;
    using DomJson = VqTest::DomFixture;
    using CommentBackend = VQ::Dom::JsonBackend<rapidjson::kParseCommentsFlag>;

    // Reduces a result to one comparable string. It takes only the additional information of the
    // error, without the error code's own text, which the document functions do add in front.
    std::string ErrorText(const Visitor::Result& result)
    {
        return result.IsSuccess() ? std::string("success") : std::string(result.GetError().GetAdditionalInfo().c_str());
    }

    // Turns each overridden call into a line of text, so that a whole walk can be compared as one
    // list. It can also refuse one chosen call, to show that the walk stops there.
    class CallRecorder : public Visitor
    {
    public:
        explicit CallRecorder(bool rawKeys) : m_rawKeys(rawKeys) {}
        std::vector<std::string> m_calls;
        // The full text of the call to refuse, such as Key(a).
        std::string m_failOn;
        bool m_rawKeys;

        // Decides how keys arrive: without the raw key capability the walk has to make a name of
        // each key and call Key instead of RawKey.
        VQ::Dom::VisitorFlags GetVisitorFlags() const override
        {
            return m_rawKeys ? Visitor::GetVisitorFlags() : VQ::Dom::VisitorFlags::SupportsObjects | VQ::Dom::VisitorFlags::SupportsArrays;
        }
        Result Record(std::string call)
        {
            // Recorded before it is judged, so a refused call is still the last entry of the list.
            m_calls.push_back(call);
            return call == m_failOn ? VisitorFailure(VisitorErrorCode::InvalidData, "refused") : VisitorSuccess();
        }
        Result Int64(int64_t v) override { return Record("Int64(" + std::to_string(v) + ")"); }
        Result Uint64(uint64_t v) override { return Record("Uint64(" + std::to_string(v) + ")"); }
        Result StartObject() override { return Record("StartObject"); }
        Result EndObject(VQ::u64 n) override { return Record("EndObject(" + std::to_string(n) + ")"); }
        Result Key(VQ::Name key) override { return Record("Key(" + std::string(key.GetStringView()) + ")"); }
        // The lifetime can be ignored because the text is copied into the record at once.
        Result RawKey(VQStd::string_view key, Lifetime) override { return Record("RawKey(" + std::string(key) + ")"); }
        Result StartArray() override { return Record("StartArray"); }
        Result EndArray(VQ::u64 n) override { return Record("EndArray(" + std::to_string(n) + ")"); }
    };

    TEST_F(DomJson, TextReadsIntoValuesWithReaderNumberKinds)
    {
        // The backend is built with the flag for comments; the note inside the text below would
        // otherwise be a parse error.
        CommentBackend backend;
        auto value = VQ::Dom::Utils::SerializedStringToValue(backend, R"({"a": [1, -1, 2.5, "x"] /* note */})", Lifetime::Temporary);
        ASSERT_TRUE(value.IsSuccess()) << value.GetError().c_str();
        const Value& a = value.GetValue()["a"];
        ASSERT_EQ(a.ArraySize(), 4u);
        // The kind follows the text: a number without a sign reads as unsigned, a negative one as
        // signed, and one with a fraction as double.
        EXPECT_TRUE(a[0].IsUint());
        EXPECT_EQ(a[1].GetInt64(), -1);
        EXPECT_TRUE(a[1].IsInt());
        EXPECT_EQ(a[2].GetDouble(), 2.5);
        EXPECT_EQ(Str(a[3].GetString()), "x");
    }

    TEST_F(DomJson, MalformedOrTooDeepTextIsAFailure)
    {
        // The limit is inclusive: exactly MaxReadDepth nested arrays read, one more is refused.
        const std::string tooDeep = std::string(MaxReadDepth + 1, '[') + std::string(MaxReadDepth + 1, ']');
        const std::string deepEnough = std::string(MaxReadDepth, '[') + std::string(MaxReadDepth, ']');
        // Never closed, so it is malformed as well as too deep. The depth error has to come first,
        // which shows that reading stops at the limit and does not descend through all 200000
        // levels.
        const std::string huge(200000, '[');
        struct Case
        {
            std::string m_text;
            std::string m_error; // empty: success
        };
        // Offsets count from 0 and point at the trouble: in 1 xyz the value ends after one
        // character and the x at offset 2 is the surplus. The last case is the largest finite
        // double, which must still be read.
        const Case cases[] = {
            { R"({"a": 1, )", "JSON parse error at offset" },
            { "1 xyz", "JSON parse error at offset 2" },
            { "", "JSON parse error at offset 0" },
            { "[1,]", "JSON parse error" },
            { tooDeep, "JSON nesting is deeper than 512 levels" },
            { huge, "JSON nesting is deeper than 512 levels" },
            { deepEnough, "" },
            // Just past the double range the reader makes an infinity, which no JSON text can hold.
            { "[2e308]", "Number too big to be stored in double." },
            { "[-9e308]", "Number too big to be stored in double." },
            { "[1e309]", "Number too big to be stored in double." },
            { "[1.7976931348623157e308]", "" },
        };
        CommentBackend backend;
        for (const Case& c : cases)
        {
            auto value = VQ::Dom::Utils::SerializedStringToValue(backend, c.m_text, Lifetime::Temporary);
            if (c.m_error.empty())
            {
                // Only the start of the text is printed, since some cases hold hundreds of
                // thousands of characters.
                EXPECT_TRUE(value.IsSuccess()) << c.m_text.substr(0, 20);
            }
            else
            {
                ASSERT_FALSE(value.IsSuccess()) << c.m_text.substr(0, 20);
                // The expected text is matched as a part of the message, because the parser's
                // details follow it.
                EXPECT_NE(std::string(value.GetError().c_str()).find(c.m_error), std::string::npos) << value.GetError().c_str();
            }
        }
    }

    TEST_F(DomJson, ReadingStopsAtTheSizeNotAtANul)
    {
        // The second closing bracket lies beyond the size of 3 passed below. Were it read, it
        // would be surplus after a complete value and fail like 1 xyz does. No NUL marks the end
        // at that size either, so the count alone has to stop the reader.
        const char text[] = "[1]]";
        Value value;
        VQ::Dom::ValueWriter writer(value);
        CommentBackend backend;
        EXPECT_TRUE(backend.ReadFromBuffer(text, 3, Lifetime::Temporary, writer).IsSuccess());
        EXPECT_EQ(value.ArraySize(), 1u);
    }

    TEST_F(DomJson, InPlaceReadingViewsTheBuffer)
    {
        // The value read below points into this string, so the string must stay alive and
        // unchanged for as long as the value is used.
        VQStd::string text(R"({"key": "a string longer than fourteen"})");
        Value value;
        VQ::Dom::ValueWriter writer(value);
        CommentBackend backend;
        ASSERT_TRUE(VQ::Dom::Utils::ReadFromStringInPlace(backend, text, writer).IsSuccess());
        const VQStd::string_view read = value["key"].GetString();
        EXPECT_EQ(Str(read), "a string longer than fourteen");
        // Equal contents would also hold for a copy; only an address inside the buffer shows that
        // the string is viewed in place.
        EXPECT_GE(read.data(), text.data());
        EXPECT_LT(read.data(), text.data() + text.size());
    }

    TEST_F(DomJson, RapidJsonWalkDeliversSignedFirstAndKeysByCapability)
    {
        rapidjson::Document document;
        // The number 1 fits both integer calls and goes to the signed one. The other is 2^64 - 1,
        // too large for a signed 64-bit integer, so it has to arrive through Uint64.
        document.Parse(R"([1, 18446744073709551615])");
        CallRecorder numbers(true);
        EXPECT_TRUE(VisitRapidJsonValue(document, numbers, Lifetime::Persistent).IsSuccess());
        EXPECT_EQ(numbers.m_calls, (std::vector<std::string>{ "StartArray", "Int64(1)", "Uint64(18446744073709551615)", "EndArray(2)" }));

        document.Parse(R"({"a": 1, "b": {}})");
        CallRecorder raw(true);
        VisitRapidJsonValue(document, raw, Lifetime::Persistent);
        // Closing calls carry the number of direct members: 0 for the empty object in b, 2 for the
        // outer one.
        EXPECT_EQ(raw.m_calls, (std::vector<std::string>{ "StartObject", "RawKey(a)", "Int64(1)", "RawKey(b)", "StartObject", "EndObject(0)", "EndObject(2)" }));
        CallRecorder named(false);
        VisitRapidJsonValue(document, named, Lifetime::Persistent);
        EXPECT_EQ(named.m_calls[1], "Key(a)");

        CallRecorder failing(false);
        failing.m_failOn = "Key(a)";
        // The refusal comes back unchanged, and the list ends with StartObject and Key(a): neither
        // the value of a nor a closing call follows.
        EXPECT_EQ(ErrorText(VisitRapidJsonValue(document, failing, Lifetime::Persistent)), "refused");
        EXPECT_EQ(failing.m_calls.size(), 2u);
    }

    TEST_F(DomJson, RapidJsonValueWriterChecksItsContainers)
    {
        struct Case
        {
            // Only the result of the last call is returned and checked; the calls before it set up
            // the state.
            std::function<Visitor::Result(Visitor&)> m_calls;
            std::string m_message;
        };
        // A close is checked against the innermost open container first by kind and then by count.
        // In the second case one member was written but the close claims 2.
        const Case cases[] = {
            { [](Visitor& w) { w.StartArray(); w.Null(); return w.EndObject(0); }, "Expected EndArray and received EndObject instead" },
            { [](Visitor& w) { w.StartObject(); w.Key(VQ::Name("a")); w.Null(); return w.EndObject(2); },
              "EndObject: Expected 2 attributes but received 1 attributes instead" },
            { [](Visitor& w) { return w.EndArray(0); }, "EndArray called without a matching BeginArray call" },
            { [](Visitor& w) { w.StartObject(); return w.EndArray(0); }, "Expected EndObject and received EndArray instead" },
        };
        for (const Case& c : cases)
        {
            rapidjson::Document document;
            EXPECT_EQ(ErrorText(WriteToRapidJsonValue(document, document.GetAllocator(), c.m_calls)), c.m_message);
        }

        auto seven = WriteToRapidJsonDocument([](Visitor& w) { return w.Int64(7); });
        ASSERT_TRUE(seven.IsSuccess());
        EXPECT_EQ(seven.GetValue().GetInt64(), 7);
        // The document form returns its error as a string, so the message is framed by the error
        // code's text in front and a full stop at the end.
        auto failed = WriteToRapidJsonDocument([](Visitor& w) { return w.EndArray(0); });
        ASSERT_FALSE(failed.IsSuccess());
        EXPECT_EQ(std::string(failed.GetError().c_str()), "VisitorError: internal error. EndArray called without a matching BeginArray call.");
    }

    // Calls out of place (a value where an object wants a key, a key where none fits, a close that
    // matches nothing) are refused by both writers instead of corrupting the value being built or
    // writing text that is not JSON. The last call of each sequence is the one refused.
    TEST_F(DomJson, WritersRefuseCallsOutOfPlace)
    {
        using Call = std::function<Visitor::Result(Visitor&)>;
        const Call key = [](Visitor& w) { return w.Key(VQ::Name("a")); };
        const Call value = [](Visitor& w) { return w.Int64(1); };
        const Call text = [](Visitor& w) { return w.String("x", Lifetime::Temporary); };
        const Call openObject = [](Visitor& w) { return w.StartObject(); };
        const Call openArray = [](Visitor& w) { return w.StartArray(); };
        const Call closeObject = [](Visitor& w) { return w.EndObject(0); };
        const Call closeArray = [](Visitor& w) { return w.EndArray(0); };
        struct Case
        {
            const char* m_name;
            std::vector<Call> m_calls;
            // False only where a second outermost value follows a first one: the stream writer
            // must refuse it, since two values in a row are not one JSON document.
            bool m_valueWriterToo; //!< the value writer may replace its outermost value
        };
        const Case cases[] = {
            { "a number in an object without a key", { openObject, value }, true },
            { "a string in an object without a key", { openObject, text }, true },
            { "an object in an object without a key", { openObject, openObject }, true },
            { "an array in an object without a key", { openObject, openArray }, true },
            { "a key after a key", { openObject, key, key }, true },
            { "an object closed while its key waits", { openObject, key, closeObject }, true },
            { "a key in an array", { openArray, key }, true },
            { "an array closed as an object", { openArray, closeObject }, true },
            { "an object closed as an array", { openObject, closeArray }, true },
            { "a second outermost value", { value, value }, false },
            { "an array closed before it opened", { closeArray }, true },
            { "an object closed before it opened", { closeObject }, true },
        };
        // Requires success from every call but the last, so a refusal is known to come from the
        // last call and not from a state that was already broken.
        const auto run = [](const Case& c, Visitor& writer)
        {
            for (std::size_t i = 0; i + 1 < c.m_calls.size(); ++i)
            {
                EXPECT_TRUE(c.m_calls[i](writer).IsSuccess()) << "call " << i;
            }
            EXPECT_FALSE(c.m_calls.back()(writer).IsSuccess());
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            VQStd::vector<char> bytes;
            VQ::IO::BasicByteContainerStream<VQStd::vector<char>> stream(&bytes);
            // The temporary writer lives until the end of this statement and so through the whole
            // run. The stream it writes to is declared before it and outlives it.
            run(c, *CreateJsonStreamWriter(stream, OutputFormatting::Compact));
            if (c.m_valueWriterToo)
            {
                rapidjson::Document document;
                RapidJsonValueWriter writer(document, document.GetAllocator());
                run(c, writer);
            }
        }

        // A refused value leaves the object as it was: it still takes its members.
        rapidjson::Document document;
        RapidJsonValueWriter writer(document, document.GetAllocator());
        writer.StartObject();
        // No key is waiting, so the 5 is refused. It must not be counted either, or the close with
        // a count of 1 further down would report a mismatch.
        EXPECT_FALSE(writer.Int64(5).IsSuccess());
        writer.RawKey("a", Lifetime::Temporary);
        writer.Int64(1);
        ASSERT_TRUE(writer.EndObject(1).IsSuccess());
        ASSERT_TRUE(document.IsObject());
        ASSERT_EQ(document.MemberCount(), 1u);
        EXPECT_EQ(document["a"].GetInt64(), 1);
    }

    TEST_F(DomJson, AWriteThatLeavesAContainerOpenIsAFailure)
    {
        // Each call is accepted, but the document never ends: what was written is not JSON that reads back.
        const auto cases = WritesLeftOpen();
        for (const auto& [name, calls] : cases)
        {
            SCOPED_TRACE(name);
            // Both formats are tried, as each has to notice the open container on its own account.
            for (const OutputFormatting format : { OutputFormatting::Compact, OutputFormatting::Pretty })
            {
                VQStd::string buffer;
                // The calls themselves report success, so the failure has to come from a check
                // made after they return.
                const Visitor::Result result = WriteToString(buffer, format, calls);
                EXPECT_FALSE(result.IsSuccess()) << Str(buffer);
            }
            EXPECT_FALSE(WriteToRapidJsonDocument(calls).IsSuccess());
        }
        VQStd::string buffer;
        // The counterpart: an empty array that is closed is a complete document and succeeds.
        EXPECT_TRUE(WriteToString(buffer, OutputFormatting::Compact, [](Visitor& w) { w.StartArray(); return w.EndArray(0); }).IsSuccess());
        EXPECT_EQ(Str(buffer), "[]");
    }

    TEST_F(DomJson, RapidJsonStringsAreReferencedOrCopiedByLifetime)
    {
        // Declared before the document, which may point into it, so it is destroyed after the
        // document.
        const std::string text = "persistent";
        rapidjson::Document document;
        WriteToRapidJsonValue(document, document.GetAllocator(), [&](Visitor& w) { return w.String(text, Lifetime::Persistent); });
        // The same address means that the document refers to the caller's characters. That is only
        // valid for text which outlives the document, which is what the persistent lifetime
        // promises.
        EXPECT_EQ(document.GetString(), text.data());
        WriteToRapidJsonValue(document, document.GetAllocator(), [&](Visitor& w) { return w.String(text, Lifetime::Temporary); });
        // A temporary string has to be copied, so the address differs while the characters stay
        // equal.
        EXPECT_NE(document.GetString(), text.data());
        EXPECT_STREQ(document.GetString(), "persistent");
    }

    TEST_F(DomJson, TextWritingCompactAndPretty)
    {
        auto write = [](Visitor& w)
        {
            w.StartObject();
            w.Key(VQ::Name("a"));
            w.Int64(1);
            return w.EndObject(1);
        };
        // The text written must replace these contents and not follow them; the second write into
        // the same buffer checks this once more.
        VQStd::string buffer("stale contents that must go");
        ASSERT_TRUE(WriteToString(buffer, OutputFormatting::Compact, write).IsSuccess());
        EXPECT_EQ(Str(buffer), R"({"a":1})");
        ASSERT_TRUE(WriteToString(buffer, OutputFormatting::Pretty, write).IsSuccess());
        EXPECT_EQ(Str(buffer), "{\n    \"a\": 1\n}");

        const double nan = std::numeric_limits<double>::quiet_NaN();
        // JSON has no form for NaN, so the writer has to refuse it.
        EXPECT_EQ(ErrorText(WriteToString(buffer, OutputFormatting::Compact, [nan](Visitor& w) { return w.Double(nan); })), "Failed to write JSON");
    }

    // A number with no JSON form is refused before anything reaches the text: the writer
    // stays where it was, so the next value takes its place and the document is still JSON.
    TEST_F(DomJson, ARefusedNumberLeavesTheStreamWriterAsItWas)
    {
        using Call = std::function<Visitor::Result(Visitor&)>;
        struct Case
        {
            const char* m_name;
            // The calls made before the refused number; m_after holds those made after it.
            std::vector<Call> m_before;
            std::vector<Call> m_after;
            const char* m_compact;
            const char* m_pretty;
        };
        const Call one = [](Visitor& w) { return w.Int64(1); };
        const Call two = [](Visitor& w) { return w.Int64(2); };
        const Call keyA = [](Visitor& w) { return w.Key(VQ::Name("a")); };
        // The expected texts are what the calls would give had the refused number never been sent.
        // In the array, 1, the refusal and 2 give [1,2], with one comma and a closing count of 2.
        // In the object, the key a is still waiting after the refusal and takes the 2.
        const Case cases[] = {
            { "the outermost value", {}, { one }, "1", "1" },
            { "an array's second element", { [](Visitor& w) { return w.StartArray(); }, one },
              { two, [](Visitor& w) { return w.EndArray(2); } }, "[1,2]", "[\n    1,\n    2\n]" },
            { "an object's member", { [](Visitor& w) { return w.StartObject(); }, keyA },
              { two, [](Visitor& w) { return w.EndObject(1); } }, R"({"a":2})", "{\n    \"a\": 2\n}" },
        };
        // Two kinds of number without a JSON form: one that is not a number, and one beyond the
        // finite range.
        for (const double refused : { std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity() })
        {
            for (const Case& c : cases)
            {
                for (const OutputFormatting format : { OutputFormatting::Compact, OutputFormatting::Pretty })
                {
                    SCOPED_TRACE(std::string(c.m_name) + (format == OutputFormatting::Compact ? ", compact" : ", pretty"));
                    VQStd::string buffer;
                    const Visitor::Result result = WriteToString(buffer, format,
                        [&](Visitor& w)
                        {
                            for (const Call& call : c.m_before)
                            {
                                EXPECT_TRUE(call(w).IsSuccess());
                            }
                            EXPECT_EQ(ErrorText(w.Double(refused)), "Failed to write JSON");
                            Visitor::Result last = Visitor::VisitorSuccess();
                            for (const Call& call : c.m_after)
                            {
                                last = call(w);
                                EXPECT_TRUE(last.IsSuccess()) << ErrorText(last);
                            }
                            // The outcome of the last accepted call is handed on. The refusal in
                            // the middle was already handled here, so it must not make the whole
                            // write fail.
                            return last;
                        });
                    EXPECT_TRUE(result.IsSuccess()) << ErrorText(result);
                    EXPECT_EQ(Str(buffer), format == OutputFormatting::Compact ? c.m_compact : c.m_pretty);
                }
            }
        }
    }

    TEST_F(DomJson, StreamWriterFlushesAtTheOutermostValueAndOnDestruction)
    {
        VQStd::vector<char> bytes{ 'x' };
        VQ::IO::BasicByteContainerStream<VQStd::vector<char>> stream(&bytes);
        // Moves to the end, so that the writer appends after the x already there and does not
        // overwrite it.
        stream.Seek(0, VQ::IO::GenericStream::SeekMode::End);
        auto text = [&bytes] { return std::string(bytes.begin(), bytes.end()); };
        {
            VQStd::unique_ptr<Visitor> writer = CreateJsonStreamWriter(stream, OutputFormatting::Compact);
            ASSERT_TRUE(writer);
            EXPECT_EQ(writer->GetVisitorFlags(), static_cast<VQ::Dom::VisitorFlags>(0x1C));
            writer->StartObject();
            writer->RawKey("a", Lifetime::Temporary);
            writer->StartArray();
            writer->Uint64(18446744073709551615ull);
            EXPECT_EQ(text(), "x") << "nothing is written before the cache fills or the document ends";
            writer->EndArray(1);
            // Closing the outermost object ends the document, and that flushes the cache; the
            // inner EndArray does not end it.
            ASSERT_TRUE(writer->EndObject(1).IsSuccess());
            EXPECT_EQ(text(), R"(x{"a":[18446744073709551615]})");
        }
        {
            // A second writer continues at the stream's current position. It is left with its
            // array open on purpose, so the only thing that can bring its text to the stream is
            // its destruction at the end of this scope.
            VQStd::unique_ptr<Visitor> writer = CreateJsonStreamWriter(stream, OutputFormatting::Pretty);
            writer->StartArray();
            writer->String("s", Lifetime::Temporary);
        }
        EXPECT_EQ(text(), "x{\"a\":[18446744073709551615]}[\n    \"s\"") << "an unfinished document still reaches the stream";
    }

    TEST_F(DomJson, AStreamThatTakesOnlyPartOfTheTextFailsTheWriterCallThatFlushedIt)
    {
        // This is the text the calls below produce, 13 characters long, so the limits tried are 0,
        // 6, 12 and 13. Only the last lets all of it through.
        const std::string whole = R"({"a":[1,"s"]})";
        const std::string big(300 * 1024, 'q');
        struct Case
        {
            // How much text the stream accepts in total.
            std::size_t limit;
            bool bigString;
        };
        for (const Case c : { Case{ 0, false }, Case{ whole.size() / 2, false }, Case{ whole.size() - 1, false }, Case{ whole.size(), false },
                              Case{ 1000, true } })
        {
            VQ::IO::ByteContainerStream::Container bytes;
            VqTest::ShortWriteStream stream(&bytes, c.limit);
            VQStd::unique_ptr<Visitor> writer = CreateJsonStreamWriter(stream, OutputFormatting::Compact);
            Visitor::Result last = Visitor::VisitorSuccess();
            if (c.bigString)
            {
                // More than the cache holds: the stream is written, and refuses, before the value is done.
                last = writer->String(VQStd::string_view(big.data(), big.size()), Lifetime::Temporary);
            }
            else
            {
                // These results are not checked: so short a text stays in the cache, and the
                // stream is first asked to take it when the outermost object closes.
                writer->StartObject();
                writer->RawKey("a", Lifetime::Temporary);
                writer->StartArray();
                writer->Int64(1);
                writer->String("s", Lifetime::Temporary);
                writer->EndArray(2);
                last = writer->EndObject(1);
            }
            // Success requires that the stream took the whole text. For the big string that is out
            // of the question, as its limit is 1000 of more than 300000 characters.
            EXPECT_EQ(last.IsSuccess(), !c.bigString && c.limit == whole.size()) << "took " << c.limit << " of the text";
        }
    }

    TEST_F(DomJson, StreamWriterPassesTextLargerThanItsCache)
    {
        VQStd::vector<char> bytes;
        VQ::IO::BasicByteContainerStream<VQStd::vector<char>> stream(&bytes);
        // 307200 characters, more than the cache can hold, so the text reaches the stream in more
        // than one way: during the call and when the document ends.
        const std::string big(300 * 1024, 'q');
        {
            VQStd::unique_ptr<Visitor> writer = CreateJsonStreamWriter(stream, OutputFormatting::Compact);
            ASSERT_TRUE(writer->String(VQStd::string_view(big.data(), big.size()), Lifetime::Temporary).IsSuccess());
        }
        // Compared after the writer is gone, and in full, so that a piece lost, repeated or
        // swapped where the cache was emptied would show. The only additions are the two quotation
        // marks.
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "\"" + big + "\"");
    }

    TEST_F(DomJson, ValuesRoundTripThroughText)
    {
        CommentBackend backend;
        // Already in compact form, without spaces, so the written text can be compared character
        // by character. That also covers the order of the members and the kinds of the numbers.
        const char* text = R"({"name":"a longer string value","list":[true,null,-3,1.5],"nested":{"k":"v"}})";
        auto value = VQ::Dom::Utils::SerializedStringToValue(backend, text, Lifetime::Temporary);
        ASSERT_TRUE(value.IsSuccess());
        VQStd::string written;
        ASSERT_TRUE(VQ::Dom::Utils::ValueToSerializedString(backend, value.GetValue(), written).IsSuccess());
        EXPECT_EQ(Str(written), text);
    }

    //! How many arrays and objects within the value hold room for more than their elements; the first in where.
    std::size_t CountContainersWithSpareRoom(const Value& value, const std::string& path, std::string& where)
    {
        std::size_t spare = 0;
        // Counts a container with spare room and keeps the path of the first one only. Containers
        // are noted before their contents, so the first is the outermost on its branch; the root
        // has an empty path and is shown as a slash.
        const auto note = [&](bool roomy)
        {
            if (roomy)
            {
                where = where.empty() ? (path.empty() ? "/" : path) : where;
                ++spare;
            }
        };
        if (value.IsArray())
        {
            note(value.GetArray().capacity() != value.GetArray().size());
            for (std::size_t index = 0; index < value.ArraySize(); ++index)
            {
                // Extends the path by the index, so the first element of the third child of the
                // root is found at /2/0.
                spare += CountContainersWithSpareRoom(value[index], path + "/" + std::to_string(index), where);
            }
        }
        else if (value.IsObject())
        {
            note(value.GetObject().capacity() != value.GetObject().size());
            // The members' values are searched in the same way, with the name in place of the
            // index. Values that are neither arrays nor objects add nothing.
            for (const auto& [key, member] : value.GetObject())
            {
                spare += CountContainersWithSpareRoom(member, path + "/" + std::string(key.GetStringView()), where);
            }
        }
        return spare;
    }

    TEST_F(DomJson, ReadContainersHoldTheirOwnMembersAtTheirSize)
    {
        // Siblings of one depth of every length (a long one between short ones, empty ones after
        // full ones), and large arrays and objects, each read back to the same text.
        std::string wide = "{";
        // Makes 50000 small arrays as siblings under one object: m0 holds 0, m1 holds 1, m2 holds
        // 2, m3 holds 0 again. Elements that ended up with the wrong sibling would therefore
        // change the text.
        for (int member = 0; member < 50000; ++member)
        {
            // The comma goes in front of each member but the first, so none is left over before
            // the closing brace.
            wide += (member ? ",\"m" : "\"m") + std::to_string(member) + "\":[" + std::to_string(member % 3) + "]";
        }
        wide += "}";
        std::string longArray = "[";
        for (int element = 0; element < 100000; ++element)
        {
            longArray += (element ? "," : "") + std::to_string(element);
        }
        longArray += "]";
        const std::string texts[] = {
            R"([[1,2,3],[4],[],[5,6],{"a":1,"b":[7,8,9,10]},{},{"c":{"d":[]}},[[[]],[[11]]]])",
            R"({"x":{"p":1,"q":2,"r":3},"y":{"s":4},"z":[{"t":[1,2]},{"u":[]},{"v":[3]}]})",
            "[[0],[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16],[2]," + longArray + ",[3,4],{}]",
            "[" + wide + ",{\"after\":true}," + wide + "]",
            longArray,
        };
        for (const std::string& text : texts)
        {
            const Value value = Json(text.c_str());
            EXPECT_EQ(Text(value), text) << text.substr(0, 80);
            std::string where;
            // A container filled through AddMember or ArrayPushBack keeps the room of its last
            // step, for example 8 for three members. Zero here means that reading gave each
            // container exactly the room it needs.
            EXPECT_EQ(CountContainersWithSpareRoom(value, "", where), 0u) << "first at " << where << " of " << text.substr(0, 80);
        }
    }
} // namespace
