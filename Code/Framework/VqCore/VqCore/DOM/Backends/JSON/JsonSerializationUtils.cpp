/*
 * Moves JSON between text, RapidJSON's in-memory values and Visitor calls. Reading goes from the
 * RapidJSON reader through RapidJsonReadHandler to a visitor, and ParseOutcome merges what the two
 * report into one result; VisitRapidJsonValue feeds a visitor from a value already in memory.
 * Writing goes the other way: a callback drives either RapidJsonValueWriter, which builds a value,
 * or a stream writer, which emits text. Start and End calls must nest, and an object member needs
 * its key before its value. Reading and walking stop at the first failed result.
 */
#include <VqCore/DOM/Backends/JSON/JsonSerializationUtils.h>

#include <VqCore/DOM/DomValueWriter.h>
#include <VqCore/Debug/Report.h>

#include <VqCore/IO/ByteContainerStream.h>

#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <vector>

namespace VQ::Dom::Json
{
    // ---- Reading SAX events ----

    RapidJsonReadHandler::RapidJsonReadHandler(Visitor* visitor, Lifetime stringLifetime)
        : m_outcome(Visitor::VisitorSuccess())
        , m_visitor(visitor)
        , m_stringLifetime(stringLifetime)
    {
    }

    // The reader sets copy when it decoded the text into its own scratch memory, which is reused,
    // so such text is only temporary. With in-place parsing copy is false, the text lies in the
    // caller's buffer, and the lifetime given at construction applies.
    Lifetime RapidJsonReadHandler::GetLifetime(bool copy) const
    {
        return copy ? Lifetime::Temporary : m_stringLifetime;
    }

    // Turns a visitor result into the bool that the reader expects. False makes the reader stop
    // with a bare termination error, so the real reason is kept in m_outcome for ParseOutcome to
    // prefer.
    bool RapidJsonReadHandler::CheckResult(Visitor::Result result)
    {
        if (!result.IsSuccess())
        {
            m_outcome = std::move(result);
            return false;
        }
        return true;
    }

    // Moves the stored outcome out, so take it once, after the parse has ended. Without a stored
    // failure it is the success set at construction.
    Visitor::Result RapidJsonReadHandler::TakeOutcome()
    {
        return std::move(m_outcome);
    }

    // Counts the level before the visitor hears of it: a container at depth MaxReadDepth is still
    // accepted, and the next one inside it is refused without a StartObject or StartArray call.
    bool RapidJsonReadHandler::Open()
    {
        if (++m_depth > MaxReadDepth)
        {
            return CheckResult(Visitor::VisitorFailure(
                VisitorErrorCode::InvalidData, VQStd::string::format("JSON nesting is deeper than %llu levels", static_cast<unsigned long long>(MaxReadDepth))));
        }
        return true;
    }

    bool RapidJsonReadHandler::Null() { return CheckResult(m_visitor->Null()); }
    bool RapidJsonReadHandler::Bool(bool b) { return CheckResult(m_visitor->Bool(b)); }
    // The reader reports integers in four widths and the visitor takes two, so 32-bit values are
    // widened with their signedness kept. RapidJSON sends numbers without a minus sign as
    // unsigned: 5 arrives as Uint64, -5 as Int64.
    bool RapidJsonReadHandler::Int(int i) { return CheckResult(m_visitor->Int64(i)); }
    bool RapidJsonReadHandler::Uint(unsigned u) { return CheckResult(m_visitor->Uint64(u)); }
    bool RapidJsonReadHandler::Int64(int64_t i) { return CheckResult(m_visitor->Int64(i)); }
    bool RapidJsonReadHandler::Uint64(uint64_t u) { return CheckResult(m_visitor->Uint64(u)); }
    bool RapidJsonReadHandler::Double(double d)
    {
        // The reader turns a number just past the double range (2e308) into an infinity, which JSON
        // cannot write back; it is refused as the reader refuses a larger exponent.
        if (!std::isfinite(d))
        {
            return CheckResult(Visitor::VisitorFailure(VisitorErrorCode::InvalidData, rapidjson::GetParseError_En(rapidjson::kParseErrorNumberTooBig)));
        }
        return CheckResult(m_visitor->Double(d));
    }

    // Reached only when the parse flags ask for numbers as strings. No outcome is stored here, so
    // ParseOutcome reports the reader's own termination error.
    bool RapidJsonReadHandler::RawNumber(const char*, rapidjson::SizeType, bool)
    {
        VQ_Assert(false, "Raw numbers are unsupported in the rapidjson DOM backend");
        return false;
    }

    bool RapidJsonReadHandler::String(const char* str, rapidjson::SizeType length, bool copy)
    {
        return CheckResult(m_visitor->String(VQStd::string_view(str, length), GetLifetime(copy)));
    }

    bool RapidJsonReadHandler::Key(const char* str, rapidjson::SizeType length, bool copy)
    {
        return CheckResult(m_visitor->RawKey(VQStd::string_view(str, length), GetLifetime(copy)));
    }

    bool RapidJsonReadHandler::StartObject() { return Open() && CheckResult(m_visitor->StartObject()); }

    bool RapidJsonReadHandler::EndObject(rapidjson::SizeType memberCount)
    {
        // Leaving a container gives its level back, so the limit bounds nesting and not the number
        // of containers: [[],[]] counts 1, 2, 1, 2, 1, 0 and needs a depth of two.
        --m_depth;
        return CheckResult(m_visitor->EndObject(memberCount));
    }

    bool RapidJsonReadHandler::StartArray() { return Open() && CheckResult(m_visitor->StartArray()); }

    bool RapidJsonReadHandler::EndArray(rapidjson::SizeType elementCount)
    {
        --m_depth;
        return CheckResult(m_visitor->EndArray(elementCount));
    }

    // ---- Walking an in-memory value ----

    Visitor::Result VisitRapidJsonValue(const rapidjson::Value& value, Visitor& visitor, Lifetime lifetime)
    {
        // One pending step of the walk. An explicit stack of these replaces recursion, so a deeply
        // nested value grows the heap and not the call stack. The close steps carry no value, as
        // their count comes from counts.
        struct WorkItem
        {
            enum class Kind
            {
                Visit,
                CloseArray,
                CloseObject,
                Key,
            };
            Kind m_kind;
            const rapidjson::Value* m_value = nullptr;
        };

        std::vector<WorkItem> work;
        // One entry for each container now open, innermost last, holding how many of its children
        // have been visited.
        std::vector<u64> counts;
        work.push_back({ WorkItem::Kind::Visit, &value });
        Visitor::Result result = Visitor::VisitorSuccess();

        // A failed result ends the walk at once: the steps still stacked are dropped, and
        // containers already opened get no End call.
        while (result.IsSuccess() && !work.empty())
        {
            const WorkItem item = work.back();
            work.pop_back();
            switch (item.m_kind)
            {
            case WorkItem::Kind::Visit:
                {
                    // A value counts itself in the container around it, before it opens an entry
                    // of its own. The root finds counts empty and is not counted, and keys are not
                    // counted, so a member adds one and not two.
                    if (!counts.empty())
                    {
                        ++counts.back();
                    }
                    const rapidjson::Value& current = *item.m_value;
                    switch (current.GetType())
                    {
                    case rapidjson::kNullType:
                        result = visitor.Null();
                        break;
                    case rapidjson::kFalseType:
                        result = visitor.Bool(false);
                        break;
                    case rapidjson::kTrueType:
                        result = visitor.Bool(true);
                        break;
                    case rapidjson::kObjectType:
                        // Pushed before the children, so that it is popped after all of them, when
                        // counts.back() is again this object's own entry.
                        work.push_back({ WorkItem::Kind::CloseObject });
                        counts.push_back(0);
                        result = visitor.StartObject();
                        // The stack reverses order, so members are pushed from last to first, and
                        // for each one the value before its key. For {"a":1,"b":2} the steps come
                        // off as key a, 1, key b, 2, close with count 2.
                        for (auto member = current.MemberEnd(); member != current.MemberBegin();)
                        {
                            --member;
                            work.push_back({ WorkItem::Kind::Visit, &member->value });
                            work.push_back({ WorkItem::Kind::Key, &member->name });
                        }
                        break;
                    case rapidjson::kArrayType:
                        work.push_back({ WorkItem::Kind::CloseArray });
                        counts.push_back(0);
                        result = visitor.StartArray();
                        // Pushed from last to first as well, so that the elements are visited in
                        // array order.
                        for (auto element = current.End(); element != current.Begin();)
                        {
                            --element;
                            work.push_back({ WorkItem::Kind::Visit, element });
                        }
                        break;
                    case rapidjson::kStringType:
                        result = visitor.String(VQStd::string_view(current.GetString(), current.GetStringLength()), lifetime);
                        break;
                    case rapidjson::kNumberType:
                        // RapidJSON also marks a non-negative integer as Int64 when it fits, so 5
                        // is sent as Int64 here, though the text reader sends it as Uint64. Only
                        // integers of 2^63 and above reach the last branch.
                        if (current.IsDouble())
                        {
                            result = visitor.Double(current.GetDouble());
                        }
                        else if (current.IsInt64())
                        {
                            result = visitor.Int64(current.GetInt64());
                        }
                        else
                        {
                            result = visitor.Uint64(current.GetUint64());
                        }
                        break;
                    default:
                        result = Visitor::VisitorFailure(VisitorErrorCode::InvalidData, "Value with invalid type specified");
                        break;
                    }
                    break;
                }
            case WorkItem::Kind::CloseArray:
                result = visitor.EndArray(counts.back());
                counts.pop_back();
                break;
            case WorkItem::Kind::CloseObject:
                result = visitor.EndObject(counts.back());
                counts.pop_back();
                break;
            case WorkItem::Kind::Key:
                {
                    const VQStd::string_view key(item.m_value->GetString(), item.m_value->GetStringLength());
                    // A visitor without raw key support gets the key as a Name built from the
                    // text; for the others that construction is spared.
                    result = visitor.SupportsRawKeys() ? visitor.RawKey(key, lifetime) : visitor.Key(VQ::Name(key));
                    break;
                }
            }
        }
        return result;
    }

    // ---- Building an in-memory value ----

    RapidJsonValueWriter::ValueInfo::ValueInfo(rapidjson::Value& container, bool isObject)
        : m_container(container)
        , m_isObject(isObject)
    {
    }

    // Both arguments are kept by reference and must outlive the writer. The allocator has to be
    // the one that belongs to the output value, since copied strings, members and elements are
    // stored in its memory.
    RapidJsonValueWriter::RapidJsonValueWriter(rapidjson::Value& outputValue, rapidjson::Document::AllocatorType& allocator)
        : m_result(outputValue)
        , m_allocator(allocator)
    {
    }

    VisitorFlags RapidJsonValueWriter::GetVisitorFlags() const
    {
        return VisitorFlags::SupportsRawKeys | VisitorFlags::SupportsObjects | VisitorFlags::SupportsArrays;
    }

    namespace
    {
        // Shared by RapidJsonValueWriter and JsonWriteOrder, so that the same misuse reads the
        // same whether a value or text is being written.
        constexpr const char* ValueWithoutKey = "Value received without a key in an object";
        constexpr const char* KeyAfterKey = "Key received while another key waits for its value";
        constexpr const char* CloseWithPendingKey = "EndObject received while a key waits for its value";
    } // namespace

    // A null m_key means that no key is waiting. An empty key is a string and not null, so a
    // member named "" passes. Array entries and the outermost value need no key.
    Visitor::Result RapidJsonValueWriter::CheckValuePosition() const
    {
        // Appended to an object as if it were an array, the value would be written over the
        // object's member storage.
        if (!m_entryStack.empty() && m_entryStack.back().m_isObject && m_entryStack.back().m_key.IsNull())
        {
            return VisitorFailure(VisitorErrorCode::InternalError, ValueWithoutKey);
        }
        return VisitorSuccess();
    }

    // The slot that the next value is written to: the result itself at the outermost level,
    // otherwise a holding slot in the innermost entry, from which FinishWrite moves it into the
    // container.
    rapidjson::Value& RapidJsonValueWriter::CurrentValue()
    {
        return m_entryStack.empty() ? m_result : m_entryStack.back().m_value;
    }

    // Attaches the value just completed to the innermost open container. Scalars call it at once;
    // a container calls it only at its End call, after its own entry is popped, so that the parent
    // entry is on top and still holds the key given before the Start call.
    Visitor::Result RapidJsonValueWriter::FinishWrite()
    {
        if (m_entryStack.empty())
        {
            return VisitorSuccess();
        }
        ValueInfo& entry = m_entryStack.back();
        rapidjson::Value value(rapidjson::kNullType);
        // The swap leaves null in the slot, ready for the next sibling, and moves the value
        // without copying its contents.
        value.Swap(entry.m_value);
        ++entry.m_entryCount;
        if (!entry.m_key.IsNull())
        {
            // AddMember takes over both key and value. The key must be null afterwards, or the
            // next RawKey would be refused as a key after a key and EndObject as a close with a
            // key pending.
            entry.m_container.AddMember(entry.m_key, value, m_allocator);
            entry.m_key.SetNull();
        }
        else
        {
            // No key can only mean an array here, because CheckValuePosition has already refused a
            // value without a key in an object.
            entry.m_container.PushBack(value, m_allocator);
        }
        return VisitorSuccess();
    }

    Visitor::Result RapidJsonValueWriter::Null()
    {
        if (Result position = CheckValuePosition(); !position.IsSuccess())
        {
            return position;
        }
        CurrentValue().SetNull();
        return FinishWrite();
    }

    Visitor::Result RapidJsonValueWriter::Bool(bool value)
    {
        if (Result position = CheckValuePosition(); !position.IsSuccess())
        {
            return position;
        }
        CurrentValue().SetBool(value);
        return FinishWrite();
    }

    Visitor::Result RapidJsonValueWriter::Int64(int64_t value)
    {
        if (Result position = CheckValuePosition(); !position.IsSuccess())
        {
            return position;
        }
        CurrentValue().SetInt64(value);
        return FinishWrite();
    }

    Visitor::Result RapidJsonValueWriter::Uint64(uint64_t value)
    {
        if (Result position = CheckValuePosition(); !position.IsSuccess())
        {
            return position;
        }
        CurrentValue().SetUint64(value);
        return FinishWrite();
    }

    Visitor::Result RapidJsonValueWriter::Double(double value)
    {
        if (Result position = CheckValuePosition(); !position.IsSuccess())
        {
            return position;
        }
        CurrentValue().SetDouble(value);
        return FinishWrite();
    }

    Visitor::Result RapidJsonValueWriter::String(VQStd::string_view value, Lifetime lifetime)
    {
        if (Result position = CheckValuePosition(); !position.IsSuccess())
        {
            return position;
        }
        const auto length = static_cast<rapidjson::SizeType>(value.size());
        if (lifetime == Lifetime::Persistent)
        {
            // Persistent text is referenced and not copied, so it must stay in memory, unchanged,
            // for as long as the built value is used. Any other text is copied into the allocator.
            CurrentValue().SetString(rapidjson::StringRef(value.data(), length));
        }
        else
        {
            CurrentValue().SetString(value.data(), length, m_allocator);
        }
        return FinishWrite();
    }

    Visitor::Result RapidJsonValueWriter::StartObject()
    {
        if (Result position = CheckValuePosition(); !position.IsSuccess())
        {
            return position;
        }
        CurrentValue().SetObject();
        // The new entry refers to the slot that now holds the object, which is the parent's
        // m_value or the result, so that slot must stay in place until the matching End call. For
        // {"a":[1]} the 1 goes into the array in the outer entry's slot, EndArray(1) adds that
        // array as member a, and EndObject(1) leaves the finished object in the result.
        m_entryStack.emplace_back(CurrentValue(), true);
        return VisitorSuccess();
    }

    Visitor::Result RapidJsonValueWriter::StartArray()
    {
        if (Result position = CheckValuePosition(); !position.IsSuccess())
        {
            return position;
        }
        CurrentValue().SetArray();
        m_entryStack.emplace_back(CurrentValue(), false);
        return VisitorSuccess();
    }

    Visitor::Result RapidJsonValueWriter::Key(VQ::Name key)
    {
        // Passed on as persistent, so the member refers to the name's own text, which must remain
        // valid while the built value is in use.
        return RawKey(key.GetStringView(), Lifetime::Persistent);
    }

    // Only stores the key in the innermost entry; the object gains a member when the value for it
    // is complete. A refused key leaves the entry as it was.
    Visitor::Result RapidJsonValueWriter::RawKey(VQStd::string_view key, Lifetime lifetime)
    {
        if (m_entryStack.empty())
        {
            VQ_Assert(false, "Attempmted to push a key with no object");
            return VisitorFailure(VisitorErrorCode::InternalError, "Key received without an open object");
        }
        ValueInfo& entry = m_entryStack.back();
        if (!entry.m_isObject)
        {
            // An array cannot take a member; the key is dropped.
            VQ_Assert(false, "Attempted to push a key to an array");
            return VisitorFailure(VisitorErrorCode::InternalError, "Key received inside an array");
        }
        if (!entry.m_key.IsNull())
        {
            return VisitorFailure(VisitorErrorCode::InternalError, KeyAfterKey);
        }
        const auto length = static_cast<rapidjson::SizeType>(key.size());
        if (lifetime == Lifetime::Persistent)
        {
            entry.m_key.SetString(rapidjson::StringRef(key.data(), length));
        }
        else
        {
            entry.m_key.SetString(key.data(), length, m_allocator);
        }
        return VisitorSuccess();
    }

    // Checks the kind of container, then a waiting key, then the caller's count against the values
    // really added. Each failure returns before the pop, so the entry stays open.
    Visitor::Result RapidJsonValueWriter::EndObject(u64 attributeCount)
    {
        if (m_entryStack.empty())
        {
            return VisitorFailure(VisitorErrorCode::InternalError, "EndObject called without a matching BeginObject call");
        }
        const ValueInfo& entry = m_entryStack.back();
        if (!entry.m_isObject)
        {
            return VisitorFailure(VisitorErrorCode::InternalError, "Expected EndArray and received EndObject instead");
        }
        if (!entry.m_key.IsNull())
        {
            return VisitorFailure(VisitorErrorCode::InternalError, CloseWithPendingKey);
        }
        if (entry.m_entryCount != attributeCount)
        {
            return VisitorFailure(
                VisitorErrorCode::InternalError,
                VQStd::string::format(
                    "EndObject: Expected %llu attributes but received %llu attributes instead", static_cast<unsigned long long>(attributeCount),
                    static_cast<unsigned long long>(entry.m_entryCount)));
        }
        // The entry reference above is dead after this. The pop must come first, as FinishWrite
        // attaches to the entry on top, which has to be the parent by then.
        m_entryStack.pop_back();
        return FinishWrite();
    }

    Visitor::Result RapidJsonValueWriter::EndArray(u64 elementCount)
    {
        if (m_entryStack.empty())
        {
            return VisitorFailure(VisitorErrorCode::InternalError, "EndArray called without a matching BeginArray call");
        }
        const ValueInfo& entry = m_entryStack.back();
        if (entry.m_isObject)
        {
            return VisitorFailure(VisitorErrorCode::InternalError, "Expected EndObject and received EndArray instead");
        }
        // Every finished child was counted by FinishWrite, a nested container as one: [[1,2],3]
        // closes the inner array with 2 and the outer one with 2.
        if (entry.m_entryCount != elementCount)
        {
            return VisitorFailure(
                VisitorErrorCode::InternalError,
                VQStd::string::format(
                    "EndArray: Expected %llu elements but received %llu elements instead", static_cast<unsigned long long>(elementCount),
                    static_cast<unsigned long long>(entry.m_entryCount)));
        }
        m_entryStack.pop_back();
        return FinishWrite();
    }

    // ---- Order of the calls of a stream writer ----

    Visitor::Result JsonWriteOrder::CheckValue() const
    {
        // With nothing open, one value is allowed and a second is refused, because a JSON text
        // holds a single outermost value. The three Check functions change no state; ValueWritten,
        // Opened and Closed record what was written.
        if (m_openIsObject.empty())
        {
            return m_complete ? Visitor::VisitorFailure(VisitorErrorCode::InternalError, "Value received after the outermost value was complete")
                              : Visitor::VisitorSuccess();
        }
        if (m_openIsObject.back() && !m_keyPending)
        {
            return Visitor::VisitorFailure(VisitorErrorCode::InternalError, ValueWithoutKey);
        }
        return Visitor::VisitorSuccess();
    }

    Visitor::Result JsonWriteOrder::CheckKey() const
    {
        if (m_openIsObject.empty())
        {
            return Visitor::VisitorFailure(VisitorErrorCode::InternalError, "Key received without an open object");
        }
        if (!m_openIsObject.back())
        {
            return Visitor::VisitorFailure(VisitorErrorCode::InternalError, "Key received inside an array");
        }
        if (m_keyPending)
        {
            return Visitor::VisitorFailure(VisitorErrorCode::InternalError, KeyAfterKey);
        }
        return Visitor::VisitorSuccess();
    }

    Visitor::Result JsonWriteOrder::CheckClose(bool isObject) const
    {
        if (m_openIsObject.empty())
        {
            return Visitor::VisitorFailure(VisitorErrorCode::InternalError,
                isObject ? "EndObject called without a matching BeginObject call" : "EndArray called without a matching BeginArray call");
        }
        // The innermost open container decides which End call is valid, so a mismatch is refused
        // even when a container of the right kind is open further out.
        if (m_openIsObject.back() != isObject)
        {
            return Visitor::VisitorFailure(VisitorErrorCode::InternalError,
                isObject ? "Expected EndArray and received EndObject instead" : "Expected EndObject and received EndArray instead");
        }
        // Only an object can have a key pending at this point, as Opened clears the flag for the
        // new container and CheckKey refuses keys in arrays.
        if (m_keyPending)
        {
            return Visitor::VisitorFailure(VisitorErrorCode::InternalError, CloseWithPendingKey);
        }
        return Visitor::VisitorSuccess();
    }

    void JsonWriteOrder::ValueWritten()
    {
        // The value has used up its key, so the object now needs another key first. At the
        // outermost level the flag is already false.
        m_keyPending = false;
        if (m_openIsObject.empty())
        {
            m_complete = true;
        }
    }

    void JsonWriteOrder::Opened(bool isObject)
    {
        // The container is the value for the key that was pending. Left set, the flag would make
        // CheckClose refuse the empty array in {"a":[]}.
        m_keyPending = false;
        m_openIsObject.push_back(isObject);
    }

    void JsonWriteOrder::Closed()
    {
        // Needs an open container, so CheckClose must have passed first. A closed container is
        // itself a finished value of the one around it, and closing the outermost one marks the
        // whole text as complete.
        m_openIsObject.pop_back();
        ValueWritten();
    }

    Visitor::Result WriteToRapidJsonValue(rapidjson::Value& value, rapidjson::Document::AllocatorType& allocator, WriteCallback callback)
    {
        RapidJsonValueWriter writer(value, allocator);
        Visitor::Result result = InvokeWriteCallback(callback, writer);
        // A callback can report success with a container still open. Nested containers join their
        // parent only at their End call, so the value would lack them; this is turned into a
        // failure. After any failure the value may hold part of the data.
        if (result.IsSuccess() && writer.HasOpenContainer())
        {
            return UnclosedWriteFailure();
        }
        return result;
    }

    VQ::Outcome<rapidjson::Document, VQStd::string> WriteToRapidJsonDocument(WriteCallback callback)
    {
        rapidjson::Document document;
        // A Document is itself a Value, so the root is written straight into it with its own
        // allocator. Moving the document out takes that allocator along, which keeps the copied
        // strings and members alive.
        Visitor::Result result = WriteToRapidJsonValue(document, document.GetAllocator(), std::move(callback));
        if (!result.IsSuccess())
        {
            return VQ::Outcome<rapidjson::Document, VQStd::string>::Failure(result.GetError().FormatVisitorErrorMessage());
        }
        return VQ::Outcome<rapidjson::Document, VQStd::string>::Success(std::move(document));
    }

    // ---- Writing text ----

    namespace
    {
        template<class W>
        VQStd::unique_ptr<Visitor> MakeStreamWriter(IO::GenericStream& stream)
        {
            return VQStd::unique_ptr<Visitor>(new StreamWriter<W>(stream));
        }
    } // namespace

    // The caller owns the writer and must keep the stream alive longer than it, as cached text is
    // written when the writer is destroyed. Containers left open are not checked here, unlike in
    // WriteToString.
    VQStd::unique_ptr<Visitor> CreateJsonStreamWriter(IO::GenericStream& stream, OutputFormatting format)
    {
        if (format == OutputFormatting::Compact)
        {
            return MakeStreamWriter<CompactStreamWriterType>(stream);
        }
        return MakeStreamWriter<PrettyStreamWriterType>(stream);
    }

    namespace
    {
        template<class W>
        Visitor::Result WriteThroughStreamWriter(IO::GenericStream& stream, const WriteCallback& callback)
        {
            // The writer's cache reaches the stream only when the writer goes, at the end of this scope.
            StreamWriter<W> writer(stream);
            // The result is settled before the writer goes, and its cache is written out on
            // failure too, so the stream can then hold an incomplete text.
            Visitor::Result result = InvokeWriteCallback(callback, writer);
            if (result.IsSuccess() && writer.HasOpenContainer())
            {
                return UnclosedWriteFailure();
            }
            return result;
        }
    } // namespace

    Visitor::Result WriteToString(VQStd::string& buffer, OutputFormatting format, WriteCallback callback)
    {
        // Earlier content is dropped even if the callback then fails. The buffer is complete on
        // return, because the writer lives only inside WriteThroughStreamWriter; use its text only
        // after a success.
        buffer.clear();
        IO::BasicByteContainerStream<VQStd::string> stream(&buffer);
        return format == OutputFormatting::Compact ? WriteThroughStreamWriter<CompactStreamWriterType>(stream, callback)
                                                   : WriteThroughStreamWriter<PrettyStreamWriterType>(stream, callback);
    }
} // namespace VQ::Dom::Json

#include <VqCore/DOM/Backends/JSON/JsonBackend.h>

namespace VQ::Dom::Json
{
    Visitor::Result ParseOutcome(RapidJsonReadHandler& handler, const rapidjson::ParseResult& parseResult)
    {
        // When the handler refuses something, the reader reports an error as well, but merely that
        // it was terminated. The handler's outcome therefore wins, and the reader's error with its
        // offset is used only when the handler has none, as with malformed text.
        Visitor::Result outcome = handler.TakeOutcome();
        if (!outcome.IsSuccess() || !parseResult.IsError())
        {
            return outcome;
        }
        return Visitor::VisitorFailure(
            VisitorErrorCode::InvalidData,
            VQStd::string::format(
                "JSON parse error at offset %zu: %s", parseResult.Offset(), rapidjson::GetParseError_En(parseResult.Code())));
    }
} // namespace VQ::Dom::Json
