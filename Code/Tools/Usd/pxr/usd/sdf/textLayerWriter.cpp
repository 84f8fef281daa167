/*
 * Turns a layer into .usda text in one pass: header line, layer metadata, then the prim tree, each
 * prim writing its metadata, properties and children recursively. Text goes through _w towards the
 * caller's sink, so a failure cannot take back what was already sent. Errors do not stop the pass:
 * Fail records the first one, the writing goes on, and WriteLayer returns whether the message
 * stayed empty. The field table sets the order of metadata, and a depth argument carries the
 * indentation down.
 */
#include <pxr/usd/sdf/textFormat.h>

#include <pxr/usd/sdf/fieldTable.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/sdf/textWriter.h>
#include <pxr/usd/sdf/valueTypeNames.h>
#include <pxr/usd/sdf/valueTypeRegistry.h>

namespace pxr
{
    class Sdf_TextLayerWriter
    {
    public:
        Sdf_TextLayerWriter(const std::function<void(std::string_view)>& sink, std::string& error)
            : _w(sink)
            , _error(error)
        {
        }

        bool WriteLayer(const SdfLayer& layer, const std::string* comment)
        {
            _w.Raw("#usda 1.0\n");
            const SdfPrimSpec& root = *layer._pseudoRoot;
            // A comment passed in wins even when it is empty, which then drops the layer's own
            // comment from the output.
            const std::string layerComment = comment ? *comment : root.GetFieldAs<std::string>(TfToken("comment"));
            // The comment field is discounted because layerComment already covers it: a root
            // holding only a comment, written with an empty replacement, gives 1 > 1, so no empty
            // block appears.
            const bool hasMeta = !layerComment.empty() || !layer._subLayerPaths.empty() ||
                                 root.GetFields().size() > (root.HasField(TfToken("comment")) ? 1u : 0u);
            if (hasMeta)
            {
                _w.Raw("(\n");
                if (!layerComment.empty())
                {
                    _w.Indent(1);
                    _w.String(layerComment);
                    _w.Char('\n');
                }
                // Starts as true when there are no sublayers, so neither the loop nor the check
                // after it writes an empty list.
                bool subLayersDone = layer._subLayerPaths.empty();
                for (const Sdf_FieldInfo& f : Sdf_GetFieldTable())
                {
                    // The comment was written above, possibly replaced, so the table entry must
                    // not write it again.
                    if (!(f.owners & Sdf_OwnerLayer) || f.name == "comment")
                    {
                        continue;
                    }
                    // Sublayers are not a field, so they are slotted in by name: before the first
                    // layer field that does not sort below subLayers, whether or not that field is
                    // authored. The name doc sorts below it and does not trigger this.
                    if (!subLayersDone && !(f.name < TfToken("subLayers")))
                    {
                        WriteSubLayers(layer);
                        subLayersDone = true;
                    }
                    WriteField(root, f, 1);
                }
                if (!subLayersDone)
                {
                    WriteSubLayers(layer);
                }
                _w.Raw(")\n");
            }
            for (const SdfPrimSpecHandle& prim : root.GetNameChildren())
            {
                _w.Char('\n');
                WritePrim(*prim, 0);
            }
            // Picks up a refused path that no earlier check has claimed; with no place to name,
            // the message stands alone.
            CheckAssetPaths(std::string());
            return _error.empty();
        }

    private:
        // The trailing space lets the keyword go directly in front of a name; an explicit list has
        // no keyword, so it gives an empty string.
        static const char* ListOpKeyword(SdfListOpType t)
        {
            switch (t)
            {
            case SdfListOpType::Deleted:
                return "delete ";
            case SdfListOpType::Added:
                return "add ";
            case SdfListOpType::Prepended:
                return "prepend ";
            case SdfListOpType::Appended:
                return "append ";
            case SdfListOpType::Ordered:
                return "reorder ";
            case SdfListOpType::Explicit:
                break;
            }
            return "";
        }

        // The edit lists in written order; the explicit list alone when explicit.
        template <class T, class F>
        static void ForEachList(const SdfListOp<T>& op, F&& f)
        {
            // An explicit list is passed on even when empty, since replacing everything with
            // nothing is an opinion; empty edit lists are skipped.
            if (op.IsExplicit())
            {
                f(SdfListOpType::Explicit, op.GetExplicitItems());
                return;
            }
            for (SdfListOpType t : { SdfListOpType::Deleted, SdfListOpType::Added, SdfListOpType::Prepended,
                                     SdfListOpType::Appended, SdfListOpType::Ordered })
            {
                if (!op.GetItems(t).empty())
                {
                    f(t, op.GetItems(t));
                }
            }
        }

        void Fail(const std::string& message)
        {
            // Keeps the first message, which is nearest to the cause, as one failed step can lead
            // to further failures.
            if (_error.empty())
            {
                _error = message;
            }
        }

        // An asset path the text cannot hold fails the write, named with where it was.
        void CheckAssetPaths(const std::string& where)
        {
            // The text writer holds the refusal until asked, so callers check right after writing
            // a path, while where still tells its place.
            const std::string refused = _w.TakeError();
            if (!refused.empty())
            {
                Fail(where.empty() ? refused : where + ": " + refused);
            }
        }

        void WriteValue(const SdfValueTypeName& type, const VtValue& v, const std::string& where)
        {
            if (v.IsHolding<SdfValueBlock>())
            {
                _w.Raw("None");
                return;
            }
            // The null test must come first, since GetInfo() is dereferenced next. On failure None
            // is written and the pass goes on, but the recorded error makes the whole write return
            // false.
            if (!type || !type.GetInfo()->write(_w, v))
            {
                Fail(where + ": the value is not of type " + type.GetAsToken().GetString());
                _w.Raw("None");
            }
            CheckAssetPaths(where);
        }

        void WriteKey(const std::string& key)
        {
            // A key like physics:mass is written bare, while one with a space in it needs quotes.
            if (SdfPath::IsValidNamespacedIdentifier(key))
            {
                _w.Raw(key);
            }
            else
            {
                _w.String(key);
            }
        }

        // Starts on the caller's line and leaves the caller to end it. At depth 1 the entries are
        // indented by 2 and the closing brace by 1; a dictionary nested in it gets depth 2.
        void WriteDictionary(const VtDictionary& d, int depth, const std::string& where)
        {
            _w.Raw("{\n");
            for (const auto& [key, value] : d)
            {
                _w.Indent(depth + 1);
                if (value.IsHolding<VtDictionary>())
                {
                    _w.Raw("dictionary ");
                    WriteKey(key);
                    _w.Raw(" = ");
                    WriteDictionary(value.Get<VtDictionary>(), depth + 1, where);
                }
                else
                {
                    const SdfValueTypeName type = SdfGetValueTypeNameForValue(value);
                    // A missing type is reported here, with the key, before WriteValue fails on it
                    // too; as the first message is kept, the one with the key survives. The word
                    // string then only fills the type's place in the text.
                    if (!type)
                    {
                        Fail(where + ": dictionary entry '" + key + "' holds a value of no scene-description type");
                    }
                    _w.Raw(type ? type.GetAsToken().GetString() : std::string("string"));
                    _w.Char(' ');
                    WriteKey(key);
                    _w.Raw(" = ");
                    WriteValue(type, value, where);
                }
                _w.Char('\n');
            }
            _w.Indent(depth);
            _w.Char('}');
        }

        void WriteLayerOffset(const SdfLayerOffset& o, const VtDictionary* customData, int depth, const std::string& where)
        {
            const bool hasData = customData && !customData->empty();
            // An identity offset without custom data adds nothing, so such an arc stays a bare
            // path.
            if (o.IsIdentity() && !hasData)
            {
                return;
            }
            _w.Raw(" (");
            // Stays empty until a part has been written, so the semicolon appears only between
            // parts: offset 10 and scale 2 give (offset = 10; scale = 2), while scale 2 alone
            // gives (scale = 2).
            const char* sep = "";
            if (o.GetOffset() != 0.0)
            {
                _w.Raw("offset = ");
                _w.Double(o.GetOffset());
                sep = "; ";
            }
            if (o.GetScale() != 1.0)
            {
                _w.Raw(sep);
                _w.Raw("scale = ");
                _w.Double(o.GetScale());
                sep = "; ";
            }
            if (hasData)
            {
                _w.Raw(sep);
                _w.Raw("customData = ");
                WriteDictionary(*customData, depth, where);
            }
            _w.Char(')');
        }

        // WriteItems picks among these overloads by the item's type; the unused parameters keep
        // their signatures alike.
        void WriteItem(const TfToken& t, int, const std::string&) { _w.String(t.GetString()); }
        void WriteItem(const SdfPath& p, int, const std::string&) { _w.Path(p); }
        void WriteItem(const SdfReference& r, int depth, const std::string& where)
        {
            if (!r.GetAssetPath().empty())
            {
                _w.AssetPath(r.GetAssetPath());
                CheckAssetPaths(where);
            }
            // With an asset path, an empty prim path is left out. Without one, the prim path is
            // written even if empty, so the item is not skipped between its commas.
            if (!r.GetPrimPath().IsEmpty() || r.GetAssetPath().empty())
            {
                _w.Path(r.GetPrimPath());
            }
            WriteLayerOffset(r.GetLayerOffset(), &r.GetCustomData(), depth, where);
        }
        void WriteItem(const SdfPayload& p, int depth, const std::string& where)
        {
            if (!p.GetAssetPath().empty())
            {
                _w.AssetPath(p.GetAssetPath());
                CheckAssetPaths(where);
            }
            if (!p.GetPrimPath().IsEmpty() || p.GetAssetPath().empty())
            {
                _w.Path(p.GetPrimPath());
            }
            // Payloads have no custom data, hence the null.
            WriteLayerOffset(p.GetLayerOffset(), nullptr, depth, where);
        }

        template <class T>
        void WriteItems(const std::vector<T>& items, int depth, const std::string& where)
        {
            _w.Char('[');
            for (std::size_t i = 0; i < items.size(); ++i)
            {
                if (i)
                {
                    _w.Raw(", ");
                }
                WriteItem(items[i], depth, where);
            }
            _w.Char(']');
        }

        template <class T>
        void WriteListOpField(const std::string& name, const VtValue& v, int depth, const std::string& where)
        {
            // Checked before anything is written, so a mismatch leaves no half line behind.
            if (!v.IsHolding<SdfListOp<T>>())
            {
                Fail(where + ": field '" + name + "' does not hold a list edit of its type");
                return;
            }
            // Each list gets its own line: deleted and prepended references give a "delete
            // references" line and then a "prepend references" line.
            ForEachList(v.Get<SdfListOp<T>>(), [&](SdfListOpType t, const std::vector<T>& items) {
                _w.Indent(depth);
                _w.Raw(ListOpKeyword(t));
                _w.Raw(name);
                _w.Raw(" = ");
                WriteItems(items, depth, where);
                _w.Char('\n');
            });
        }

        void WriteField(const SdfSpec& spec, const Sdf_FieldInfo& f, int depth)
        {
            if (!spec.HasField(f.name))
            {
                return;
            }
            const VtValue& v = spec.GetField(f.name);
            const std::string& name = f.name.GetString();
            const std::string where = "field '" + name + "'";
            if (f.name == "comment")
            {
                // The comment is the one bare string of a metadata block.
                _w.Indent(depth);
                WriteValue(f.valueType, v, where);
                _w.Char('\n');
                return;
            }
            switch (f.kind)
            {
            case Sdf_FieldKind::Value:
                _w.Indent(depth);
                _w.Raw(name);
                _w.Raw(" = ");
                WriteValue(f.valueType, v, where);
                _w.Char('\n');
                return;
            case Sdf_FieldKind::Dictionary:
                if (!v.IsHolding<VtDictionary>())
                {
                    Fail(where + ": not a dictionary");
                    return;
                }
                _w.Indent(depth);
                _w.Raw(name);
                _w.Raw(" = ");
                WriteDictionary(v.Get<VtDictionary>(), depth, where);
                _w.Char('\n');
                return;
            case Sdf_FieldKind::TokenListOp:
                WriteListOpField<TfToken>(name, v, depth, where);
                return;
            case Sdf_FieldKind::PathListOp:
                // Path lists in metadata keep their brackets even for one path, unlike targets and
                // connections, which go through WritePathList.
                WriteListOpField<SdfPath>(name, v, depth, where);
                return;
            case Sdf_FieldKind::ReferenceListOp:
                WriteListOpField<SdfReference>(name, v, depth, where);
                return;
            case Sdf_FieldKind::PayloadListOp:
                WriteListOpField<SdfPayload>(name, v, depth, where);
                return;
            }
        }

        void WriteSubLayers(const SdfLayer& layer)
        {
            _w.Indent(1);
            _w.Raw("subLayers = [\n");
            for (std::size_t i = 0; i < layer._subLayerPaths.size(); ++i)
            {
                _w.Indent(2);
                _w.AssetPath(layer._subLayerPaths[i]);
                CheckAssetPaths("subLayers");
                // Paths and offsets are parallel lists, so index i must exist in both.
                WriteLayerOffset(layer._subLayerOffsets[i], nullptr, 2, "subLayers");
                if (i + 1 < layer._subLayerPaths.size())
                {
                    _w.Char(',');
                }
                _w.Char('\n');
            }
            _w.Indent(1);
            _w.Raw("]\n");
        }

        // Writes " (\n fields \n)" for a spec with metadata; nothing otherwise.
        void WriteMetadataBlock(const SdfSpec& spec, int owner, int depth)
        {
            if (spec.GetFields().empty())
            {
                return;
            }
            _w.Raw(" (\n");
            // Table order decides, not the order in the spec; owners is a bit mask, so one field
            // can belong to several kinds of spec.
            for (const Sdf_FieldInfo& f : Sdf_GetFieldTable())
            {
                if (f.owners & owner)
                {
                    WriteField(spec, f, depth + 1);
                }
            }
            // The loop above passes over fields the table does not give to this owner. This second
            // pass makes them fail the write instead of vanishing from the text.
            for (const auto& [name, value] : spec.GetFields())
            {
                if (!Sdf_FindField(name.GetString(), owner))
                {
                    Fail("field '" + name.GetString() + "' is not a metadata field of its spec");
                }
            }
            _w.Indent(depth);
            _w.Char(')');
        }

        // One path is written without brackets and an empty list as None; only an explicit list
        // can arrive empty, because ForEachList skips empty edit lists.
        void WritePathList(const std::vector<SdfPath>& paths)
        {
            if (paths.size() == 1)
            {
                _w.Path(paths[0]);
                return;
            }
            if (paths.empty())
            {
                _w.Raw("None");
                return;
            }
            WriteItems(paths, 0, std::string());
        }

        // Writes up to three kinds of statement for one attribute: the declaration with default
        // and metadata, the time samples, and the connections. Each repeats the same prefix, such
        // as "custom uniform double size".
        void WriteAttribute(const SdfAttributeSpec& a, int depth)
        {
            std::string prefix;
            if (a.IsCustom())
            {
                prefix += "custom ";
            }
            if (a.GetVariability() == SdfVariabilityUniform)
            {
                prefix += "uniform ";
            }
            prefix += a.GetTypeName().GetAsToken().GetString();
            prefix += ' ';
            prefix += a.GetName();
            const std::string where = "attribute " + a.GetPath().GetString();

            const bool hasSamples = !a.GetTimeSampleMap().empty();
            const bool hasConnections = a.HasConnectionPaths();
            // The plain declaration is left out only when samples or connections already name the
            // attribute and there is no default or metadata to carry. An attribute with nothing at
            // all still gets it, or it would be lost.
            if (a.HasDefaultValue() || !a.GetFields().empty() || (!hasSamples && !hasConnections))
            {
                _w.Indent(depth);
                _w.Raw(prefix);
                if (a.HasDefaultValue())
                {
                    _w.Raw(" = ");
                    WriteValue(a.GetTypeName(), a.GetDefaultValue(), where);
                }
                WriteMetadataBlock(a, Sdf_OwnerProperty, depth);
                _w.Char('\n');
            }
            if (hasSamples)
            {
                _w.Indent(depth);
                _w.Raw(prefix);
                _w.Raw(".timeSamples = {\n");
                for (const auto& [time, value] : a.GetTimeSampleMap())
                {
                    _w.Indent(depth + 1);
                    _w.Double(time);
                    _w.Raw(": ");
                    WriteValue(a.GetTypeName(), value, where);
                    _w.Raw(",\n");
                }
                _w.Indent(depth);
                _w.Raw("}\n");
            }
            ForEachList(a.GetConnectionPathList(), [&](SdfListOpType t, const std::vector<SdfPath>& paths) {
                _w.Indent(depth);
                _w.Raw(ListOpKeyword(t));
                _w.Raw(prefix);
                _w.Raw(".connect = ");
                WritePathList(paths);
                _w.Char('\n');
            });
        }

        void WriteRelationship(const SdfRelationshipSpec& r, int depth)
        {
            std::string prefix;
            if (r.IsCustom())
            {
                prefix += "custom ";
            }
            // New makes relationships uniform by default, so varying is the one spelled out, the
            // reverse of attributes.
            if (r.GetVariability() == SdfVariabilityVarying)
            {
                prefix += "varying ";
            }
            prefix += "rel ";
            prefix += r.GetName();
            const SdfPathListOp& targets = r.GetTargetPathList();
            // An explicit list fits on the declaration, so targets and metadata share one
            // statement.
            if (targets.IsExplicit())
            {
                _w.Indent(depth);
                _w.Raw(prefix);
                _w.Raw(" = ");
                WritePathList(targets.GetExplicitItems());
                WriteMetadataBlock(r, Sdf_OwnerProperty, depth);
                _w.Char('\n');
                return;
            }
            // Edit lines carry no metadata, so fields need a declaration of their own; so does a
            // relationship with no targets, which would otherwise not appear. With only prepended
            // targets and no fields there is a single "prepend rel" line.
            if (!targets.HasKeys() || !r.GetFields().empty())
            {
                _w.Indent(depth);
                _w.Raw(prefix);
                WriteMetadataBlock(r, Sdf_OwnerProperty, depth);
                _w.Char('\n');
            }
            ForEachList(targets, [&](SdfListOpType t, const std::vector<SdfPath>& paths) {
                _w.Indent(depth);
                _w.Raw(ListOpKeyword(t));
                _w.Raw(prefix);
                _w.Raw(" = ");
                WritePathList(paths);
                _w.Char('\n');
            });
        }

        void WritePrim(const SdfPrimSpec& prim, int depth)
        {
            _w.Indent(depth);
            switch (prim.GetSpecifier())
            {
            case SdfSpecifierDef:
                _w.Raw("def ");
                break;
            case SdfSpecifierOver:
                _w.Raw("over ");
                break;
            case SdfSpecifierClass:
                _w.Raw("class ");
                break;
            }
            if (!prim.GetTypeName().IsEmpty())
            {
                // The type name goes out without quotes, so only an identifier can stand there;
                // the prim name is written as a string below.
                if (!SdfPath::IsValidIdentifier(prim.GetTypeName().GetString()))
                {
                    Fail("prim " + prim.GetPath().GetString() + ": type name '" + prim.GetTypeName().GetString() +
                         "' is not an identifier");
                }
                _w.Raw(prim.GetTypeName().GetString());
                _w.Char(' ');
            }
            _w.String(prim.GetName());
            WriteMetadataBlock(prim, Sdf_OwnerPrim, depth);
            _w.Char('\n');
            _w.Indent(depth);
            _w.Raw("{\n");
            for (const SdfPropertySpecHandle& p : prim.GetProperties())
            {
                // The flag tells which class the property was made as; there is no virtual
                // function to ask.
                if (p->IsAttribute())
                {
                    WriteAttribute(static_cast<const SdfAttributeSpec&>(*p), depth + 1);
                }
                else
                {
                    WriteRelationship(static_cast<const SdfRelationshipSpec&>(*p), depth + 1);
                }
            }
            bool first = true;
            for (const SdfPrimSpecHandle& child : prim.GetNameChildren())
            {
                // Separates a child from whatever precedes it: in a prim without properties, the
                // first child follows the brace directly and the second gets a blank line.
                if (!first || !prim.GetProperties().empty())
                {
                    _w.Char('\n');
                }
                first = false;
                WritePrim(*child, depth + 1);
            }
            _w.Indent(depth);
            _w.Raw("}\n");
        }

        Sdf_TextWriter _w;
        // The caller's string, which must outlive the writer.
        std::string& _error;
    };

    bool Sdf_WriteTextLayer(const SdfLayer& layer, const std::function<void(std::string_view)>& sink,
                            const std::string* comment, std::string& error)
    {
        // Needed because success is judged by the message being empty: with text left from an
        // earlier call, Fail would keep the old message and the write would return false.
        error.clear();
        Sdf_TextLayerWriter writer(sink, error);
        return writer.WriteLayer(layer, comment);
    }
} // namespace pxr
