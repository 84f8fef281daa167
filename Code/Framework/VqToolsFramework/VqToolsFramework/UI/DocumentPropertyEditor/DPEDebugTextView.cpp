/*
 * Renders a DOM tree as readable text and keeps a read-only text widget in step with an adapter.
 * DomToDebugText sends a visitor through the value; the visitor appends to one string and keeps a
 * stack with an entry for each open object, array or node, which decides when a start tag closes,
 * where a separator goes and how far a line is indented. The widget connects two handlers to the
 * adapter's reset and change events, and both lead to the same full rendering.
 */
#include <VqToolsFramework/UI/DocumentPropertyEditor/DPEDebugTextView.h>

#include <VqCore/DOM/DomValue.h>
#include <VqCore/DOM/DomVisitor.h>

#include <deque>

namespace VqToolsFramework
{
    namespace
    {
        //! Writes a document call stream as indented text (see the header).
        class AdapterToTextConverter : public VQ::Dom::Visitor
        {
        public:
            // State of one open object, array or node. Objects and arrays leave tagOpen false and
            // name empty; arrays alone set a separator.
            struct NodeEntry
            {
                // Set by a key and cleared by the value that follows it, so that Separate can tell
                // an attribute value from a child.
                bool afterKey = false;
                bool tagOpen = false; //!< "<name" written, ">" not yet
                bool isFirst = true;
                QString separator;
                QString name;
                // Indentation level of this node's children, one more than that of its own tag.
                int depth = 0;
            };

            VQ::Dom::VisitorFlags GetVisitorFlags() const override
            {
                using F = VQ::Dom::VisitorFlags;
                return F::SupportsRawValues | F::SupportsRawKeys | F::SupportsObjects | F::SupportsArrays | F::SupportsNodes |
                    F::SupportsOpaqueValues;
            }

            // Quoted like a string, so a null and the string "null" look the same in the output.
            Result Null() override { return Quoted(QStringLiteral("null")); }
            Result Bool(bool value) override { return Quoted(value ? QStringLiteral("true") : QStringLiteral("false")); }
            Result Int64(int64_t value) override { return Quoted(QString::number(static_cast<qlonglong>(value))); }
            Result Uint64(uint64_t value) override { return Quoted(QString::number(static_cast<qulonglong>(value))); }
            // Six significant digits: 0.1234567 is written as "0.123457".
            Result Double(double value) override { return Quoted(QString::number(value, 'g', 6)); }
            Result String(VQStd::string_view value, VQ::Dom::Lifetime) override { return Quoted(Text(value)); }
            Result RefCountedString(VQ::Dom::SharedStringType value, VQ::Dom::Lifetime) override
            {
                // A null shared string is written as an empty pair of quotes.
                return Quoted(value ? QString::fromUtf8(value->data(), static_cast<int>(value->size())) : QString());
            }
            Result OpaqueValue(VQ::Dom::OpaqueType&) override { return Quoted(QStringLiteral("{...C++ type...}")); }
            Result RawValue(VQStd::string_view value, VQ::Dom::Lifetime) override
            {
                // Raw text goes in without quotes, but still needs Separate to close an open tag
                // or write an array's comma.
                Separate();
                m_text += Text(value);
                return VisitorSuccess();
            }

            Result StartObject() override
            {
                // Must run before the push: it acts on the enclosing entry, while the new one
                // describes the object's own content.
                Separate();
                m_text += QLatin1Char('{');
                m_entryStack.emplace_back();
                return VisitorSuccess();
            }
            Result EndObject(VQ::u64) override
            {
                Pop();
                m_text += QLatin1Char('}');
                return VisitorSuccess();
            }
            Result Key(VQ::Name key) override { return RawKey(key.GetStringView(), VQ::Dom::Lifetime::Temporary); }
            Result RawKey(VQStd::string_view key, VQ::Dom::Lifetime) override
            {
                // A key calls no Separate, so it leaves the start tag open. Attributes therefore
                // have to arrive before a node's children; the leading blank written below also
                // parts the members of an object, as in { a="1" b="2"}.
                if (!m_entryStack.empty())
                {
                    m_entryStack.back().afterKey = true;
                }
                m_text += QLatin1Char(' ');
                m_text += Text(key);
                m_text += QLatin1Char('=');
                return VisitorSuccess();
            }
            Result StartArray() override
            {
                Separate();
                m_text += QLatin1Char('[');
                m_entryStack.emplace_back();
                // Written before each element but the first, giving ["1", "2"].
                m_entryStack.back().separator = QStringLiteral(", ");
                return VisitorSuccess();
            }
            Result EndArray(VQ::u64) override
            {
                Pop();
                m_text += QLatin1Char(']');
                return VisitorSuccess();
            }
            Result StartNode(VQ::Name name) override { return RawStartNode(name.GetStringView(), VQ::Dom::Lifetime::Temporary); }
            Result RawStartNode(VQStd::string_view name, VQ::Dom::Lifetime) override
            {
                int depth = 0;
                if (!m_entryStack.empty())
                {
                    NodeEntry& parent = m_entryStack.back();
                    depth = parent.depth;
                    // Read before Separate, which clears both flags. A first child gets its line
                    // break from the closing of the parent's tag, and a node used as an attribute
                    // value stays on the tag's line; only later siblings need a break of their
                    // own. Example: an A node holding two B nodes, the first with x=5, gives <A>,
                    // then <B x="5" /> and <B /> each on a line indented by two blanks, then </A>
                    // at the margin.
                    const bool opensContent = parent.isFirst || parent.tagOpen;
                    Separate();
                    if (!opensContent)
                    {
                        NewLine(depth);
                    }
                }
                m_text += QLatin1Char('<');
                m_text += Text(name);
                NodeEntry entry;
                entry.tagOpen = true;
                entry.name = Text(name);
                entry.depth = depth + 1;
                m_entryStack.push_back(entry);
                return VisitorSuccess();
            }
            Result EndNode(VQ::u64, VQ::u64) override
            {
                if (m_entryStack.empty())
                {
                    return VisitorSuccess();
                }
                // Copied rather than referenced, and popped only at the end. A tag still open
                // means that no child came, so the node closes itself with " />".
                const NodeEntry entry = m_entryStack.back();
                if (entry.tagOpen)
                {
                    m_text += QStringLiteral(" />");
                }
                else
                {
                    // depth is the children's level, so one less lines the end tag up with its
                    // start tag.
                    NewLine(entry.depth - 1);
                    m_text += QStringLiteral("</") + entry.name + QLatin1Char('>');
                }
                m_entryStack.pop_back();
                return VisitorSuccess();
            }

            const QString& GetText() const { return m_text; }

        private:
            static QString Text(VQStd::string_view text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

            void NewLine(int depth)
            {
                m_text += QLatin1Char('\n');
                for (int i = 0; i < depth; ++i)
                {
                    m_text += QStringLiteral("  ");
                }
            }

            //! Runs before every value and every nested container or node.
            void Separate()
            {
                // A root value has no enclosing entry and needs neither separator nor tag
                // handling.
                if (m_entryStack.empty())
                {
                    return;
                }
                NodeEntry& entry = m_entryStack.back();
                if (entry.tagOpen)
                {
                    // Inside a start tag, a value after a key belongs to the tag. A value without
                    // a key is the first child, so the tag is closed and the content starts on a
                    // new line.
                    if (entry.afterKey)
                    {
                        entry.afterKey = false; // an attribute value: the tag stays open
                    }
                    else
                    {
                        m_text += QLatin1Char('>');
                        NewLine(entry.depth);
                        entry.tagOpen = false;
                    }
                }
                else if (entry.afterKey)
                {
                    entry.afterKey = false;
                }
                // Attribute values clear isFirst too, which is why RawStartNode also looks at
                // tagOpen to recognise a first child.
                if (entry.isFirst)
                {
                    entry.isFirst = false;
                }
                else if (!entry.separator.isEmpty())
                {
                    m_text += entry.separator;
                }
            }

            Result Quoted(const QString& text)
            {
                Separate();
                m_text += QLatin1Char('"') + text + QLatin1Char('"');
                return VisitorSuccess();
            }

            void Pop()
            {
                // An end call without a matching start is ignored instead of popping an empty
                // stack.
                if (!m_entryStack.empty())
                {
                    m_entryStack.pop_back();
                }
            }

            std::deque<NodeEntry> m_entryStack;
            QString m_text;
        };
    } // namespace

    QString DomToDebugText(const VQ::Dom::Value& value)
    {
        AdapterToTextConverter converter;
        value.Accept(converter, true);
        return converter.GetText();
    }

    DPEDebugTextView::DPEDebugTextView(QWidget* parent)
        : QPlainTextEdit(parent)
        , m_resetHandler([this]() { Regenerate(); })
        , m_changedHandler([this](const VQ::Dom::Patch&) { Regenerate(); })
    {
        setReadOnly(true);
    }

    void DPEDebugTextView::SetAdapter(VQ::DocumentPropertyEditor::DocumentAdapterPtr adapter)
    {
        // The handlers leave the old adapter before the pointer to it is replaced, so its later
        // events no longer redraw this view.
        m_resetHandler.Disconnect();
        m_changedHandler.Disconnect();
        m_adapter = std::move(adapter);
        if (m_adapter)
        {
            m_adapter->ConnectResetHandler(m_resetHandler);
            m_adapter->ConnectChangedHandler(m_changedHandler);
        }
        // Connecting reports only later changes, so the present tree is drawn here; with a null
        // adapter this empties the view.
        Regenerate();
    }

    void DPEDebugTextView::Regenerate()
    {
        setPlainText(m_adapter ? DomToDebugText(m_adapter->GetContents()) : QString());
    }
} // namespace VqToolsFramework
