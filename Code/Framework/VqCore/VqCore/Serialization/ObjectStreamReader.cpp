// Reading an object stream: encoding detection, parsing, the format version,
// decoding of the next element of any encoding and skipping of binary elements.
//
// Input is untrusted: every read is checked against the data that is there,
// value sizes against what is left of the stream, and the element tree's depth
// against ObjectStream::MaxElementDepth (the XML text is checked before it is
// handed to the recursive parser). A structural fault aborts the load with an
// error naming it, never with an assertion: damaged input is no programming error.

#include <VqCore/Serialization/Internal/ObjectStreamImpl.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

namespace VQ
{
    namespace ObjectStreamInternal
    {
        namespace
        {
            //! A version number from text into version; false, with version untouched, for text without one.
            //! A number past 32 bits (or a negative one) is newer than any
            //! version: it is held at the largest, never cut to its low bits, which could name a known version.
            bool ReadVersionText(const char* text, unsigned int& version)
            {
                // Read without the process locale: blanks, an optional sign, then decimal digits.
                const char* digits = text;
                // The range from tab to carriage return also takes in line feed, vertical tab and
                // form feed.
                while (*digits == ' ' || (*digits >= '\t' && *digits <= '\r'))
                {
                    ++digits;
                }
                // For an unsigned type from_chars accepts no sign, so the sign is stepped over
                // here and weighed below.
                const bool negative = *digits == '-';
                if (*digits == '+' || *digits == '-')
                {
                    ++digits;
                }
                unsigned long long value = 0;
                const auto [end, error] = std::from_chars(digits, digits + std::strlen(digits), value);
                // No digit was found, as in an empty text, "abc" or "- 4". Text behind the digits
                // does not count: "3abc" reads as 3.
                if (end == digits)
                {
                    return false;
                }
                const unsigned long long largest = std::numeric_limits<unsigned int>::max();
                // On overflow from_chars leaves value at 0, so its error has to be tested too.
                // "4294967296" is one past the largest and is held at 4294967295, where a plain
                // cast would give 0. "-1" is held there as well, while "-0" is simply 0.
                const bool newerThanAny = error == std::errc::result_out_of_range || value > largest || (negative && value != 0);
                version = newerThanAny ? std::numeric_limits<unsigned int>::max() : static_cast<unsigned int>(value);
                return true;
            }
        } // namespace

        // Reading

        void ObjectStreamImpl::Abort(const VQStd::string& message)
        {
            // The first fault is the one reported. Further calls while the load unwinds stay
            // silent, and the flag makes ReadElement return false from then on.
            if (!m_aborted)
            {
                ReportError(message);
            }
            m_aborted = true;
        }

        // All or nothing for the caller, but a short read has still consumed its bytes and filled
        // part of out, so callers abort after a failure instead of trying again.
        bool ObjectStreamImpl::ReadBytes(void* out, std::size_t size)
        {
            return ReadInput(out, size) == size;
        }

        // Sets up the block that the binary reads are served from. m_inputStart is the stream
        // offset of the block's first byte, and m_inputPos and m_inputEnd bound its unread part.
        // The reading position is therefore m_inputStart + m_inputPos, while the stream itself
        // stands at m_inputStart + m_inputEnd. The methods below must keep both true.
        void ObjectStreamImpl::StartReadAhead()
        {
            // A compressed stream may answer a large read differently from the reads it would otherwise get.
            if (!m_stream->CanSeek() || m_stream->IsCompressed())
            {
                return;
            }
            m_inputLength = m_stream->GetLength();
            m_inputStart = m_stream->GetCurPos();
            m_inputPos = 0;
            m_inputEnd = 0;
            // The comparison keeps the subtraction from going below zero when the position lies
            // past the end.
            const IO::SizeType rest = m_inputLength > m_inputStart ? m_inputLength - m_inputStart : 0;
            // A short stream gets a block no larger than what is left of it. With nothing left the
            // block is empty, read-ahead stays off and reads go straight to the stream.
            m_input.resize(static_cast<std::size_t>(std::min<IO::SizeType>(rest, ReadAheadSize)));
            m_readAhead = !m_input.empty();
        }

        // The block usually holds bytes beyond the last one consumed, so the stream is put back to
        // the reading position. Without this, whoever reads the stream next would start too far
        // on. A second call does nothing.
        void ObjectStreamImpl::EndReadAhead()
        {
            if (m_readAhead)
            {
                m_readAhead = false;
                m_stream->Seek(static_cast<IO::OffsetType>(m_inputStart + m_inputPos), IO::GenericStream::SeekMode::Begin);
            }
        }

        // Returns the number of bytes delivered, which falls short of size when the stream gives
        // less. With a block of 100 bytes of which 10 are unread, a request for 30 takes those 10,
        // refills the block and takes 20 more. A request for 150 takes the 10 and reads the other
        // 140 directly into out.
        std::size_t ObjectStreamImpl::ReadInput(void* out, std::size_t size)
        {
            if (!m_readAhead)
            {
                return static_cast<std::size_t>(m_stream->Read(size, out));
            }
            u8* target = static_cast<u8*>(out);
            std::size_t done = 0;
            if (m_inputEnd - m_inputPos < size)
            {
                // What is left of the block, then a block more; a request larger than a block is read straight.
                done = m_inputEnd - m_inputPos;
                std::memcpy(target, m_input.data() + m_inputPos, done);
                // The start moves by the whole filled part, not by m_inputPos: the unread rest has
                // just been copied out, and the stream stands right behind the block.
                m_inputStart += m_inputEnd;
                m_inputPos = 0;
                m_inputEnd = 0;
                // Reading straight into the target saves a copy. The block is left empty, so the
                // start alone has to move by what was read.
                if (size - done >= m_input.size())
                {
                    const std::size_t got = static_cast<std::size_t>(m_stream->Read(size - done, target + done));
                    m_inputStart += got;
                    return done + got;
                }
                m_inputEnd = static_cast<std::size_t>(m_stream->Read(m_input.size(), m_input.data()));
            }
            // At the end of the stream the refill may bring less than was asked for, and the
            // smaller number keeps the copy inside the filled part.
            const std::size_t taken = std::min(size - done, m_inputEnd - m_inputPos);
            std::memcpy(target + done, m_input.data() + m_inputPos, taken);
            m_inputPos += taken;
            return done + taken;
        }

        // Makes size bytes available in one piece without consuming them. Null means that
        // read-ahead is off, that the block is too small or that the stream ends first. Unread
        // bytes stay in the block even then, so a following ReadInput still delivers them. The
        // pointer leads into m_input and goes stale with the next refill.
        const u8* ObjectStreamImpl::RefillAndPeek(std::size_t size)
        {
            if (!m_readAhead || size > m_input.size())
            {
                return nullptr;
            }
            const std::size_t kept = m_inputEnd - m_inputPos;
            // The unread bytes move to the front. Both ranges lie in one buffer and can overlap,
            // for example when 60 of 100 bytes are kept, so memcpy would not do.
            std::memmove(m_input.data(), m_input.data() + m_inputPos, kept);
            m_inputStart += m_inputPos;
            m_inputPos = 0;
            // The stream already stands behind the kept bytes, so the read goes on from there and
            // fills the room after them.
            m_inputEnd = kept + static_cast<std::size_t>(m_stream->Read(m_input.size() - kept, m_input.data() + kept));
            return m_inputEnd >= size ? m_input.data() : nullptr;
        }

        // Moves the reading position forward without looking at the end of the stream. SkipElement
        // compares the distance with the length before it calls this.
        void ObjectStreamImpl::SkipInput(IO::SizeType size)
        {
            if (!m_readAhead)
            {
                m_stream->Seek(static_cast<IO::OffsetType>(size), IO::GenericStream::SeekMode::Current);
                return;
            }
            if (size <= m_inputEnd - m_inputPos)
            {
                m_inputPos += static_cast<std::size_t>(size);
                return;
            }
            // The target is worked out before m_inputPos is cleared: with the block at 1000, 40
            // bytes consumed and 500 to skip, it is 1540. The block is then emptied, because its
            // bytes lie before the new position.
            m_inputStart += m_inputPos + size;
            m_inputPos = 0;
            m_inputEnd = 0;
            m_stream->Seek(static_cast<IO::OffsetType>(m_inputStart), IO::GenericStream::SeekMode::Begin);
        }

        // Chooses the encoding from the first byte, settles the version and then hands over to
        // LoadClass. JSON and XML are read whole and parsed in memory before that, while binary
        // elements are read from the stream as they are asked for. A false result stands for a
        // refused or failed load.
        bool ObjectStreamImpl::StartRead()
        {
            m_locale.ActivatePlatform();
            const IO::SizeType length = m_stream->GetLength();
            char tag = 0;
            if (!ReadBytes(&tag, 1))
            {
                ReportError("Failed to read type tag from stream. Load aborted!");
                return false;
            }
            const char* encoding = "binary";
            if (tag == '{' || tag == '<')
            {
                const IO::SizeType cur = m_stream->GetCurPos();
                const std::size_t rest = length > cur ? static_cast<std::size_t>(length - cur) : 0;
                // Two bytes more than the rest: the tag, already taken from the stream, goes back
                // to the front, and a zero ends the text. A document of 10 bytes has 9 left, so
                // the buffer holds 11, with the text at 0 to 9 and the zero at 10.
                m_readBuffer.assign(rest + 2, 0);
                m_readBuffer[0] = tag;
                const std::size_t got = m_stream->Read(rest, m_readBuffer.data() + 1);
                // The end is set from the bytes that arrived, which may be fewer than the length
                // promised.
                m_readBuffer[got + 1] = 0;
                // The parsers stop at a zero byte, so whatever follows one would be dropped unread; zero bytes
                // that only end the text (a terminator kept by whoever stored it) lose nothing.
                const char* text = m_readBuffer.data();
                // The search covers the text but not the terminator just written. "{}" followed by
                // two zero bytes passes, while "{}", a zero byte and "x" is refused with offset 2.
                const char* zero = static_cast<const char*>(std::memchr(text, 0, got + 1));
                if (zero && std::any_of(zero, text + got + 1, [](char c) { return c != 0; }))
                {
                    ReportError(Format("ObjectStream %s text holds a zero byte at offset %zu with more text behind it. Load aborted!",
                        tag == '{' ? "JSON" : "XML", static_cast<std::size_t>(zero - text)));
                    return false;
                }
            }
            if (tag == '{')
            {
                encoding = "JSON";
                // ParseInsitu decodes strings inside m_readBuffer and leaves the values pointing
                // there, so the buffer must stay unchanged as long as the document is in use. The
                // iterative flag keeps deep nesting from using up the call stack, since the parser
                // then does not recurse.
                m_type = StreamJson;
                // Parsed to the end: a document followed by anything but space (a second document, the rest of
                // another file) is no stream that was written, and loading its first part would hide that.
                m_jsonDocument.ParseInsitu<rapidjson::kParseIterativeFlag>(m_readBuffer.data());
                if (m_jsonDocument.HasParseError())
                {
                    VQ_Error("Serialize", false, "JSON parse error: %s (%u)", rapidjson::GetParseError_En(m_jsonDocument.GetParseError()),
                        static_cast<unsigned int>(m_jsonDocument.GetErrorOffset()));
                    return false;
                }
                VQ_Assert(m_jsonDocument.IsObject(), "We should have one root object");
                if (!m_jsonDocument.IsObject())
                {
                    return false;
                }
                // Without this member m_version keeps the value it had. A negative number is
                // neither of the two unsigned kinds, so it ends in the refusal below.
                auto version = m_jsonDocument.FindMember("version");
                if (version != m_jsonDocument.MemberEnd() && version->value.IsUint())
                {
                    m_version = version->value.GetUint();
                }
                else if (version != m_jsonDocument.MemberEnd() && version->value.IsUint64())
                {
                    // Past 32 bits: newer than any version, as in the other encodings.
                    m_version = std::numeric_limits<u32>::max();
                }
                else if (version != m_jsonDocument.MemberEnd())
                {
                    // Taken as the default version, 4.0 or "4" loaded as a stream of version 3, while the XML form of
                    // the same version is refused as newer.
                    ReportError("ObjectStream JSON load error: \"version\" must be an unsigned integer. Load aborted!");
                    return false;
                }
                // A root object without this member loads as an empty stream: the result is true
                // and LoadClass is not called.
                if (!m_jsonDocument.HasMember("Objects"))
                {
                    return true;
                }
                // The bottom entry stands for the root object and belongs to no array.
                // ReadJsonElement steps down from it to the first element, and the null array
                // tells it later that the root has no sibling.
                m_jsonReadStack.push_back(JsonPosition{ nullptr, 0, &m_jsonDocument });
            }
            else if (tag == '<')
            {
                encoding = "XML";
                m_type = StreamXml;
                VQStd::string parseError;
                // The root node takes up a level of its own above the elements, hence one more
                // than the element limit.
                if (!Internal::ParseXmlInPlace(m_xmlRead, m_readBuffer.data(), MaxElementDepth + 1, parseError))
                {
                    if (!parseError.empty())
                    {
                        VQ_Error("Serialize", false, "XML parse error: %s", parseError.c_str());
                        ReportError("ObjectStream XML parse error.");
                    }
                    else
                    {
                        ReportError("ObjectStream XML is malformed.");
                    }
                    return false;
                }
                // The cursor starts on the root node, whose children are the top elements.
                // ReadXmlElement reaches them when asked for a first child.
                m_xmlNode = Internal::XmlFirstNode(m_xmlRead);
                if (!m_xmlNode)
                {
                    ReportError("ObjectStream XML is malformed.");
                    return false;
                }
                // Only the first root would be read, and the rest dropped without a word.
                if (Internal::XmlNextSibling(m_xmlNode))
                {
                    ReportError("ObjectStream XML has more than one root node. Load aborted!");
                    return false;
                }
                if (const char* version = Internal::XmlAttribute(m_xmlNode, "version"))
                {
                    unsigned int value = 0;
                    // An attribute without a readable number is passed over and leaves m_version
                    // as it was.
                    if (ReadVersionText(version, value))
                    {
                        m_version = value;
                    }
                }
            }
            else if (tag == 0)
            {
                m_type = StreamBinary;
                // These four bytes hold the version with the most significant byte first, so 00 00
                // 00 03 is version 3. They are read directly, as read-ahead has not begun yet.
                u8 version[4];
                if (!ReadBytes(version, 4))
                {
                    ReportError("Failed to read the binary object stream version. Load aborted!");
                    return false;
                }
                m_version = ReadBE(version, 4);
            }
            else
            {
                ReportError("Unknown stream tag (first byte): '\\0' binary, '<' xml or '{' json!");
                return false;
            }

            // All encodings have put their version into the same field by now, so one test serves
            // them. A version that was held at the largest number is refused here, before any
            // element is read.
            if (m_version > FormatVersion)
            {
                ReportError(Format("ObjectStream %s load error: Stream is a newer version than object stream supports. ObjectStream version: %u, load stream version: %u",
                    encoding, FormatVersion, m_version));
                return false;
            }
            if (m_type == StreamBinary)
            {
                // Started this late so that the block begins with the first element, behind the
                // tag and the version. The text encodings are already in memory and need no block.
                StartReadAhead();
            }
            DataElementNode node;
            const bool result = LoadClass(node, nullptr, nullptr, m_filterDesc.m_flags, 0);
            // Done whether or not the load worked, so the stream's position matches what was
            // consumed in both cases.
            EndReadAhead();
            // A fault recorded by Abort fails the load even where LoadClass itself returned true.
            return result && !m_aborted;
        }

        // Reads an element's tag and the fixed fields behind it, and leaves the value to
        // ReadElement. False has two meanings: the list of elements is finished, or the load was
        // aborted, and m_aborted tells them apart. At the root level the end of the input is an
        // ordinary finish.
        bool ObjectStreamImpl::ReadBinaryHeader(DataElement& element, u8& tag, bool rootLevel)
        {
            tag = 0;
            if (InputPosition() >= InputLength())
            {
                // The children of every element end with a zero tag. A stream that ends before it was cut short
                // between two elements: the element it ends in lost what followed, and is no element that was saved.
                if (!rootLevel)
                {
                    Abort("The binary object stream ends inside an element. Load aborted!");
                }
                return false;
            }
            // Taken from the block when it can supply the byte. ReadBytes covers a stream without
            // read-ahead.
            if (const u8* next = PeekInput(1))
            {
                tag = *next;
                ConsumeInput(1);
            }
            else if (!ReadBytes(&tag, 1))
            {
                Abort("The binary object stream ends inside an element. Load aborted!");
                return false;
            }
            // A zero tag is no element: it closes the list of children being read.
            if (tag == 0)
            {
                return false;
            }
            // The fields the tag announces, read at once: name CRC, version, type id, specialization id.
            const std::size_t nameSize = tag & BinaryFlagHasName ? 4 : 0;
            const std::size_t versionSize = tag & BinaryFlagHasVersion ? 1 : 0;
            const std::size_t idSize = m_version == 2 ? 32 : 16;
            // With name and version this is 4 + 1 + 16 = 21 bytes, and 37 in a version 2 stream,
            // which is the size of the local array. Without either it is just the id.
            const std::size_t wanted = nameSize + versionSize + idSize;
            u8 bytes[4 + 1 + 32];
            const u8* fields = PeekInput(wanted);
            if (fields)
            {
                ConsumeInput(wanted);
            }
            else
            {
                // The count is kept so that the message can name the field the stream ended in. In
                // a version 2 stream with name and version, 25 bytes reach past the 21 that end
                // with the type id, so the cut is in the specialization id.
                const std::size_t got = ReadInput(bytes, wanted);
                if (got != wanted)
                {
                    // The stream comes from outside: a cut is a refused load, never an assertion.
                    Abort(Format("The binary object stream ends inside an element's %s. Load aborted!",
                        got < nameSize                           ? "name"
                            : got < nameSize + versionSize      ? "version"
                            : got < nameSize + versionSize + 16 ? "type id"
                                                                : "specialization id"));
                    return false;
                }
                fields = bytes;
            }
            // Binary elements carry the CRC of the name and not its text, so m_name stays null.
            // Without the flag the CRC keeps the 0 that ReadElement set.
            if (nameSize)
            {
                element.m_nameCrc = ReadBE(fields, 4);
            }
            if (versionSize)
            {
                element.m_version = fields[nameSize];
            }
            // A version 2 stream's specialization id follows the type id and takes its place.
            std::memcpy(element.m_id.m_data, fields + wanted - 16, 16);
            element.m_dataType = DataElement::DT_BINARY_BE;
            return true;
        }

        // m_xmlNode is a cursor on the element returned last. A first-child request moves it down,
        // any other moves it to the next sibling. When the siblings run out it climbs to the
        // parent and returns false, so the next request continues behind that parent.
        bool ObjectStreamImpl::ReadXmlElement(DataElement& element, bool firstChild, const char*& valueText)
        {
            if (!m_xmlNode)
            {
                VQ_Assert(false, "There are no more nodes to read!");
                return false;
            }
            if (firstChild)
            {
                Internal::XmlReadNode* child = Internal::XmlFirstChild(m_xmlNode);
                // The cursor stays on the childless node, which is where the search for its next
                // sibling has to begin.
                if (!child)
                {
                    return false;
                }
                m_xmlNode = child;
            }
            else
            {
                Internal::XmlReadNode* sibling = Internal::XmlNextSibling(m_xmlNode);
                if (!sibling)
                {
                    Internal::XmlReadNode* parent = Internal::XmlParent(m_xmlNode);
                    VQ_Assert(parent != nullptr, "We should always have a parent!");
                    m_xmlNode = parent;
                    return false;
                }
                m_xmlNode = sibling;
            }
            // Lets "field" win over "name" in whichever order they come: name="a" field="b" gives
            // b, and so does field="b" name="a".
            bool named = false;
            const char* typeText = nullptr;
            const char* specializationText = nullptr;
            Internal::XmlForEachAttribute(m_xmlNode,
                [&](const char* name, const char* value)
                {
                    if (std::strcmp(name, "field") == 0)
                    {
                        element.m_name = value;
                        named = true;
                    }
                    else if (std::strcmp(name, "name") == 0)
                    {
                        if (!named)
                        {
                            element.m_name = value;
                            named = true;
                        }
                    }
                    else if (std::strcmp(name, "type") == 0)
                    {
                        typeText = value;
                        // A type drops a specialization id read before it, so the order of these
                        // two attributes counts.
                        specializationText = nullptr;
                    }
                    else if (std::strcmp(name, "specializationTypeId") == 0 && m_version == 2)
                    {
                        specializationText = value;
                    }
                    else if (std::strcmp(name, "version") == 0)
                    {
                        unsigned int version = 0;
                        // Text without a number leaves the element at version 0, the value
                        // ReadElement set.
                        if (ReadVersionText(value, version))
                        {
                            element.m_version = version;
                        }
                    }
                    else if (std::strcmp(name, "value") == 0)
                    {
                        valueText = value;
                    }
                });
            // The specialization id takes the place of the type id, as in the other encodings.
            // With neither attribute the id stays as ReadElement reset it.
            const char* idText = specializationText ? specializationText : typeText;
            if (idText)
            {
                element.m_id = Uuid::CreateString(idText);
            }
            // Computed from the text so that class lookup by CRC works the same way as for binary
            // elements.
            element.m_nameCrc = Serialize::NameCrc(element.m_name);
            element.m_dataType = DataElement::DT_TEXT;
            return true;
        }

        // The stack holds the root and one position for each array that is being walked. For a
        // root with two elements, the first call pushes index 0, the second moves to index 1, and
        // the third pops the entry and returns false, which leaves the root on top again.
        bool ObjectStreamImpl::ReadJsonElement(DataElement& element, bool firstChild, const char*& valueText, std::size_t& valueLength)
        {
            if (m_jsonReadStack.empty())
            {
                return false;
            }
            if (firstChild)
            {
                const rapidjson::Value* current = m_jsonReadStack.back().m_current;
                // Nothing is pushed when there are no children, so the top entry remains this
                // element and the next sibling request moves on from it. An empty array is treated
                // the same way.
                if (!current || !current->IsObject())
                {
                    return false;
                }
                auto objects = current->FindMember("Objects");
                if (objects == current->MemberEnd())
                {
                    return false;
                }
                if (!objects->value.IsArray())
                {
                    Abort("ObjectStream JSON load error: \"Objects\" must be an array. Load aborted!");
                    return false;
                }
                if (objects->value.Empty())
                {
                    return false;
                }
                m_jsonReadStack.push_back(JsonPosition{ &objects->value, 0, &objects->value[0] });
            }
            else
            {
                JsonPosition& top = m_jsonReadStack.back();
                // The root entry has no array and so ends at once. In an array of two, index 1 is
                // the last, since 1 + 1 reaches the size.
                if (!top.m_array || top.m_index + 1 >= top.m_array->Size())
                {
                    m_jsonReadStack.pop_back();
                    return false;
                }
                ++top.m_index;
                top.m_current = &(*top.m_array)[top.m_index];
            }
            const rapidjson::Value& object = *m_jsonReadStack.back().m_current;
            if (!object.IsObject())
            {
                Abort("ObjectStream JSON load error: every element must be an object. Load aborted!");
                return false;
            }
            auto typeId = object.FindMember("typeId");
            if (typeId == object.MemberEnd() || !typeId->value.IsString())
            {
                VQ_Error("Serialization", false, "All objects should have a typeId, loading aborted!");
                // Set by hand because the error was raised directly above and not through Abort.
                m_aborted = true;
                return false;
            }
            element.m_id = Uuid::CreateString(std::string_view(typeId->value.GetString(), typeId->value.GetStringLength()));
            if (m_version == 2)
            {
                auto specialization = object.FindMember("specializationTypeId");
                // A specialization id that is not a string is passed over, and the type id read
                // above remains.
                if (specialization != object.MemberEnd() && specialization->value.IsString())
                {
                    element.m_id = Uuid::CreateString(
                        std::string_view(specialization->value.GetString(), specialization->value.GetStringLength()));
                }
            }
            auto field = object.FindMember("field");
            if (field != object.MemberEnd())
            {
                if (!field->value.IsString())
                {
                    Abort("ObjectStream JSON load error: \"field\" must be a string. Load aborted!");
                    return false;
                }
                // The name is not copied: it points into the parsed document and is valid no
                // longer than that. An element without this member keeps a null name and a CRC of
                // 0.
                element.m_name = field->value.GetString();
                element.m_nameCrc = Serialize::NameCrc(element.m_name);
            }
            auto version = object.FindMember("version");
            if (version != object.MemberEnd())
            {
                if (!version->value.IsUint())
                {
                    Abort("ObjectStream JSON load error: \"version\" must be an unsigned integer. Load aborted!");
                    return false;
                }
                element.m_version = version->value.GetUint();
            }
            auto value = object.FindMember("value");
            if (value != object.MemberEnd())
            {
                if (!value->value.IsString())
                {
                    Abort("ObjectStream JSON load error: \"value\" must be a string. Load aborted!");
                    return false;
                }
                valueText = value->value.GetString();
                // The length comes from the parser, so an escaped zero character inside the value
                // is counted. XML values are measured with strlen instead.
                valueLength = value->value.GetStringLength();
            }
            element.m_dataType = DataElement::DT_TEXT;
            return true;
        }

        // Delivers the next element in three steps: the header by encoding, the class for its id,
        // then the value. False means no further element at this level or an aborted load. An
        // unknown class is no failure: classData is then null, the value is still read, and the
        // caller decides what becomes of the element.
        bool ObjectStreamImpl::ReadElement(
            const ClassData*& classData, DataElement& element, const ClassData* parentClassData, bool firstChild, bool rootLevel)
        {
            classData = nullptr;
            // Everything is reset first, because the readers fill in just the fields they find. A
            // reused element would otherwise keep the name, version or value of the one before.
            element.m_name = nullptr;
            element.m_nameCrc = 0;
            element.m_version = 0;
            element.m_dataSize = 0;
            element.m_id = Uuid();
            element.m_buffer.clear();
            element.m_stream = &element.m_byteStream;
            if (m_aborted)
            {
                return false;
            }

            // Needed again after the class lookup: its low bits tell how the binary value is
            // stored, and the value follows the ids in the stream.
            u8 tag = 0;
            const char* valueText = nullptr;
            std::size_t valueLength = 0;
            switch (m_type)
            {
            case StreamBinary:
                if (!ReadBinaryHeader(element, tag, rootLevel))
                {
                    return false;
                }
                break;
            case StreamXml:
                if (!ReadXmlElement(element, firstChild, valueText))
                {
                    return false;
                }
                if (valueText)
                {
                    valueLength = std::strlen(valueText);
                }
                break;
            case StreamJson:
                if (!ReadJsonElement(element, firstChild, valueText, valueLength))
                {
                    return false;
                }
                break;
            }

            // In a version 2 stream an element's id may be one that the matching entry of the
            // parent's container can store without being its specialized id. It is replaced here,
            // before the lookup, so that the lookup works with the specialized id.
            if (m_version == 2 && parentClassData && parentClassData->m_container)
            {
                const ClassElement* entry = parentClassData->m_container->GetElementByNameCrc(element.m_nameCrc);
                if (entry && entry->m_genericClassInfo && entry->m_genericClassInfo->CanStoreType(element.m_id))
                {
                    element.m_id = entry->m_genericClassInfo->GetSpecializedTypeId();
                }
            }

            classData = m_classes.FindClassData(element.m_id, parentClassData, element.m_nameCrc);
            if (classData)
            {
                // For a generic class the element takes on the specialized id, whatever id the
                // lookup succeeded with.
                if (GenericClassInfo* genericInfo = m_classes.FindGenericClassInfo(classData->m_typeId))
                {
                    element.m_id = genericInfo->GetSpecializedTypeId();
                }
            }
            else if (rootLevel && m_inplaceCB)
            {
                // For a root type the lookup does not know, the in-place callback gets the address
                // of classData and may supply the class itself.
                m_inplaceCB(nullptr, &classData, element.m_id, m_sc);
            }

            if (m_type == StreamBinary)
            {
                std::size_t size = 0;
                if (tag & BinaryFlagHasValue)
                {
                    // These bits are either the size itself or the number of size bytes that
                    // follow. Without the extra field, 3 means a value of 3 bytes. With it, 2
                    // followed by the bytes 01 2C means 300.
                    const std::size_t low = tag & BinaryValueSizeMask;
                    if (tag & BinaryFlagExtraSizeField)
                    {
                        // Any other width is damage. The test also keeps the read below within the
                        // four bytes of sizeBytes.
                        if (low != 1 && low != 2 && low != 4)
                        {
                            Abort("Invalid value size field in binary object stream. Load aborted!");
                            return false;
                        }
                        u8 sizeBytes[4];
                        if (!ReadBytes(sizeBytes, low))
                        {
                            Abort("The binary object stream ends inside an element. Load aborted!");
                            return false;
                        }
                        size = ReadBE(sizeBytes, low);
                    }
                    else
                    {
                        size = low;
                    }
                }
                if (size > 0)
                {
                    const IO::SizeType cur = InputPosition();
                    const IO::SizeType length = InputLength();
                    // Checked before the buffer grows, so a damaged size cannot ask for memory the
                    // stream could not fill. Comparing with length - cur, once cur is known not to
                    // exceed length, avoids a sum that might overflow.
                    if (cur > length || size > length - cur)
                    {
                        Abort("The binary object stream ends inside an element value. Load aborted!");
                        return false;
                    }
                    // A value that fits the block is copied from it in one go. A larger one is
                    // read into a buffer sized for it.
                    if (const u8* value = PeekInput(size))
                    {
                        element.m_buffer.assign(value, value + size);
                        ConsumeInput(size);
                    }
                    else
                    {
                        element.m_buffer.resize(size);
                        if (!ReadBytes(element.m_buffer.data(), size))
                        {
                            Abort("The binary object stream ends inside an element value. Load aborted!");
                            return false;
                        }
                    }
                }
                element.m_dataSize = size;
            }
            else if (valueText)
            {
                // The position may be left over from an earlier element, and the value has to
                // begin at the first byte.
                element.m_byteStream.Seek(0, IO::GenericStream::SeekMode::Begin);
                // With a usable serializer the text is turned into binary here, and the data type
                // says so. For an unknown or deprecated class, or one without a serializer, the
                // text is kept as it came.
                if (classData && !classData->IsDeprecated() && classData->m_serializer)
                {
                    // Copied because TextToData is given a plain C string, and the value arrives
                    // as a pointer with a length.
                    const VQStd::string text(valueText, valueLength);
                    element.m_dataSize = classData->m_serializer->TextToData(text.c_str(), element.m_version, element.m_byteStream, false);
                    element.m_dataType = DataElement::DT_BINARY;
                }
                else
                {
                    element.m_byteStream.Write(valueLength, valueText);
                    element.m_dataSize = valueLength;
                    element.m_dataType = DataElement::DT_TEXT;
                }
                // The size is held to what the buffer really contains, and the buffer is then cut
                // to that size, so the two agree. A reported size of 8 with 4 bytes written
                // becomes 4.
                element.m_dataSize = std::min<std::size_t>(element.m_dataSize, element.m_buffer.size());
                element.m_buffer.resize(element.m_dataSize);
            }
            // Writing leaves the position behind the value, so it goes back to the start for
            // whoever reads it next.
            element.m_byteStream.Seek(0, IO::GenericStream::SeekMode::Begin);
            return true;
        }

        // Passes over the rest of an element whose header and value have already been read. In XML
        // and JSON nothing has to be done, as the next sibling request steps past the whole
        // subtree. In binary the descendants lie in the way and must be consumed.
        void ObjectStreamImpl::SkipElement()
        {
            if (m_type != StreamBinary || m_aborted)
            {
                return;
            }
            // Counts the open elements, beginning with the one being skipped. If it has a single
            // childless child, the tags are child, zero, zero, and the depth goes 2, 1, 0. A
            // counter in place of recursion keeps deep nesting off the call stack.
            std::size_t depth = 1;
            while (depth > 0)
            {
                u8 tag = 0;
                if (!ReadBytes(&tag, 1))
                {
                    if (InputPosition() >= InputLength())
                    {
                        return; // a stream may end without its closing markers
                    }
                    Abort("The binary object stream ends inside an element. Load aborted!");
                    return;
                }
                if (tag == 0)
                {
                    --depth;
                    continue;
                }
                ++depth;
                // The same fields as in ReadBinaryHeader, which this sum must match: 16 for the id
                // alone, up to 37 in version 2 with name and version.
                IO::SizeType skip = 16;
                if (m_version == 2)
                {
                    skip += 16;
                }
                if (tag & BinaryFlagHasName)
                {
                    skip += 4;
                }
                if (tag & BinaryFlagHasVersion)
                {
                    skip += 1;
                }
                const IO::SizeType length = InputLength();
                IO::SizeType cur = InputPosition();
                // Compared before the skip, since SkipInput would move past the end without
                // complaint.
                if (cur + skip > length)
                {
                    Abort("The binary object stream ends inside an element. Load aborted!");
                    return;
                }
                SkipInput(skip);
                IO::SizeType valueSize = 0;
                if (tag & BinaryFlagHasValue)
                {
                    // The size is coded as in ReadElement, and a change to one must be made in the
                    // other.
                    const std::size_t low = tag & BinaryValueSizeMask;
                    if (tag & BinaryFlagExtraSizeField)
                    {
                        if (low != 1 && low != 2 && low != 4)
                        {
                            Abort("Invalid value size field in binary object stream. Load aborted!");
                            return;
                        }
                        u8 sizeBytes[4];
                        if (!ReadBytes(sizeBytes, low))
                        {
                            Abort("The binary object stream ends inside an element. Load aborted!");
                            return;
                        }
                        valueSize = ReadBE(sizeBytes, low);
                    }
                    else
                    {
                        valueSize = low;
                    }
                }
                // Read again, because the fields and any size bytes have moved the position since.
                cur = InputPosition();
                if (cur + valueSize > length)
                {
                    Abort("The binary object stream ends inside an element value. Load aborted!");
                    return;
                }
                // Behind the value comes either the first child's tag or the zero that closes the
                // element, which is what the loop expects next.
                SkipInput(valueSize);
            }
        }
    } // namespace ObjectStreamInternal

    // Runs the entire load before it returns, with a reader that lives just for this call. The
    // StreamBinary argument is a starting value: StartRead sets the type from the first byte.
    bool ObjectStream::LoadBlocking(IO::GenericStream* stream, SerializeContext& context, const ClassReadyCB& readyCB,
        const FilterDescriptor& filterDesc, const InplaceLoadRootInfoCB& inplaceLoadInfoCB)
    {
        VQ_Assert(stream != nullptr, "You are trying to serialize from a NULL stream!");
        if (!stream)
        {
            return false;
        }
        ObjectStreamInternal::ObjectStreamImpl objectStream(stream, &context, readyCB, filterDesc, inplaceLoadInfoCB, StreamBinary);
        return objectStream.StartRead();
    }

    Uuid GetZenoTypeId(Adl, VQStd::type_identity<ObjectStreamWriteOverrideResponse>)
    {
        // Parsed from its text on the first call and kept for later ones.
        static const Uuid id = Uuid::CreateString("{A3C2E2B5-5E0D-4B19-8C4F-2D7B1E9A6F30}");
        return id;
    }

    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<ObjectStreamWriteOverrideResponse>)
    {
        return TypeNameString("ObjectStreamWriteOverrideResponse");
    }

    bool ObjectStream::Cancel(void*)
    {
        VQ_Assert(false, "TODO: Cancel ObjectStream");
        return false;
    }

    // Accepts an asset reference of any type unless its load behavior is NoLoad.
    bool ObjectStream::AssetFilterDefault(const Data::AssetFilterInfo& info)
    {
        return info.m_loadBehavior != Data::AssetLoadBehavior::NoLoad;
    }

    // Narrows the default filter to one asset type: a reference of that type marked NoLoad is
    // still turned down.
    bool ObjectStream::AssetFilterSlicesOnly(const Data::AssetFilterInfo& info)
    {
        static const Uuid sliceAssetType = Uuid::CreateString("{C62C7A87-9C09-4148-A985-12F2C99C0A45}");
        return info.m_assetType == sliceAssetType && info.m_loadBehavior != Data::AssetLoadBehavior::NoLoad;
    }
} // namespace VQ
