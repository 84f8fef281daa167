/*
 * Parses the text of a .usda layer by recursive descent and builds the specs straight into an
 * SdfLayer. The header is checked on the raw text; after that a single lexer supplies the tokens,
 * first for optional layer metadata and then for prims, which recurse into child prims, properties
 * and metadata blocks. Methods return false once reading has to stop, and the message is kept in
 * the lexer, where the first one recorded wins. What a metadata key may hold comes from the field
 * table, and how a value is parsed comes from its value type. A depth count passed down through
 * the calls bounds the recursion.
 */
#include <pxr/usd/sdf/textFormat.h>

#include <pxr/usd/sdf/assetPath.h>
#include <pxr/usd/sdf/fieldTable.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/sdf/textLexer.h>
#include <pxr/usd/sdf/valueTypeNames.h>
#include <pxr/usd/sdf/valueTypeRegistry.h>

namespace pxr
{
    namespace
    {
        // Deeper nesting of prims or dictionaries is refused rather than
        // risking the stack on hostile input.
        constexpr int kMaxDepth = 500;

        // Leaves out untouched when the word is no list edit. Callers rely on this: they start
        // with Explicit and may use the variable whether or not an edit was found.
        bool ListOpTypeOf(std::string_view word, SdfListOpType& out)
        {
            if (word == "prepend")
            {
                out = SdfListOpType::Prepended;
            }
            else if (word == "append")
            {
                out = SdfListOpType::Appended;
            }
            else if (word == "delete")
            {
                out = SdfListOpType::Deleted;
            }
            else if (word == "add")
            {
                out = SdfListOpType::Added;
            }
            else if (word == "reorder")
            {
                out = SdfListOpType::Ordered;
            }
            else
            {
                return false;
            }
            return true;
        }
    } // namespace

    // Serves for one pass over one text, because the lexer moves forward and keeps its error.
    // Specs are attached to the layer as they are read, not collected first.
    class Sdf_TextReader
    {
    public:
        Sdf_TextReader(std::string_view text, const std::string& fileName, SdfLayer& layer)
            : _text(text)
            , _lex(text, fileName)
            , _layer(layer)
        {
        }

        bool Read()
        {
            // The prefix test has to come first. It proves that the text has at least six
            // characters, which the substr(6) in ReadVersion needs in order not to throw.
            if (_text.substr(0, 6) != "#usda " || !ReadVersion())
            {
                return _lex.FailWith("expected the header '#usda 1.0' on the first line");
            }
            // ReadVersion looked at the raw text and did not move the lexer, so the lexer still
            // stands at the first character. The header starts with '#' and is skipped here as a
            // comment.
            _lex.SkipSpace();
            if (_lex.Peek() == '(' && !ReadLayerMetadata())
            {
                return false;
            }
            // Prims at the top level become children of the pseudo-root and have depth 0. A text
            // with nothing after the header or the layer metadata is a valid empty layer.
            while (!_lex.HasError() && !_lex.AtEnd())
            {
                if (!ReadPrim(_layer._pseudoRoot, 0))
                {
                    return false;
                }
            }
            return !_lex.HasError();
        }

        const std::string& GetError() const { return _lex.GetError(); }

    private:
        bool ReadVersion()
        {
            // For "#usda 1.0\r\n" the newline is at 10, so four characters are taken from 6 on,
            // "1.0\r", and trimming leaves "1.0". The newline can't be before 6 since the prefix
            // has matched. Without a newline the rest of the text is the line.
            std::size_t end = _text.find('\n');
            std::string_view line = _text.substr(6, end == std::string_view::npos ? std::string_view::npos : end - 6);
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            {
                line.remove_suffix(1);
            }
            if (line != "1.0")
            {
                return false;
            }
            // The header line is a comment to the lexer.
            return true;
        }

        // Layer fields are stored on the pseudo-root spec, while sublayers go to lists of the
        // layer itself. Entries are read at depth 1, so a dictionary among them starts at depth 2.
        bool ReadLayerMetadata()
        {
            _lex.Expect('(');
            // The loops over blocks in this class share this form. After an error Accept fails
            // too, so testing for the closing character alone would not end the loop; HasError
            // does.
            while (!_lex.HasError() && !_lex.Accept(')'))
            {
                if (_lex.PeekWord() == "subLayers")
                {
                    _lex.AcceptWord("subLayers");
                    if (!_lex.Expect('=') || !ReadSubLayers())
                    {
                        return false;
                    }
                }
                else if (!ReadMetadataEntry(*_layer._pseudoRoot, Sdf_OwnerLayer, 1))
                {
                    return false;
                }
                // The semicolon is optional, so entries may be parted by one or merely follow each
                // other.
                _lex.Accept(';');
            }
            return !_lex.HasError();
        }

        // Reads an optional block such as (offset = 10; scale = 2). Without a '(' the offset keeps
        // the value the caller gave it. A null customData means that the caller has no place for
        // that key, and it is then reported like an unknown one.
        bool ReadLayerOffset(SdfLayerOffset& offset, VtDictionary* customData, int depth)
        {
            if (!_lex.Accept('('))
            {
                return true;
            }
            while (!_lex.HasError() && !_lex.Accept(')'))
            {
                std::string key;
                if (!_lex.ReadIdentifier(key) || !_lex.Expect('='))
                {
                    return false;
                }
                double d = 0.0;
                // When the number can't be read, the condition is false and control falls through
                // the other branches. The last one is skipped because an error is already set, and
                // the loop then ends and returns false.
                if (key == "offset" && _lex.ReadDouble(d))
                {
                    offset.SetOffset(d);
                }
                else if (key == "scale" && _lex.ReadDouble(d))
                {
                    offset.SetScale(d);
                }
                else if (key == "customData" && customData)
                {
                    if (!ReadDictionary(*customData, depth + 1))
                    {
                        return false;
                    }
                }
                else if (!_lex.HasError())
                {
                    return _lex.Fail(customData ? "offset, scale or customData" : "offset or scale");
                }
                _lex.Accept(';');
            }
            return !_lex.HasError();
        }

        // Repeated subLayers entries add to the lists and do not replace them. An empty list [] is
        // accepted.
        bool ReadSubLayers()
        {
            if (!_lex.Expect('['))
            {
                return false;
            }
            while (!_lex.HasError() && !_lex.Accept(']'))
            {
                std::string asset;
                SdfLayerOffset offset;
                if (!_lex.ReadAssetPath(asset) || !ReadLayerOffset(offset, nullptr, 1))
                {
                    return false;
                }
                // Path and offset are pushed together, after both were read, so that the same
                // index in the two lists describes one sublayer.
                _layer._subLayerPaths.push_back(asset);
                _layer._subLayerOffsets.push_back(offset);
                // After a comma the loop tests for ']' again, which allows a trailing comma as in
                // [@a.usda@,]. Without a comma the list has to end here.
                if (!_lex.Accept(','))
                {
                    return _lex.Expect(']');
                }
            }
            return !_lex.HasError();
        }

        // The type must be a valid one, since its info is used without a test; callers look it up
        // and check it first. The word None gives a value block for any type and is tried before
        // the type's own parser.
        bool ReadTypedValue(const SdfValueTypeName& type, VtValue& out)
        {
            if (_lex.AcceptWord("None"))
            {
                out = VtValue(SdfValueBlock());
                return true;
            }
            return type.GetInfo()->parse(_lex, out);
        }

        // Reads entries of the form type key = value, for example { int a = 1; dictionary b = { }
        // }. When a key occurs twice, the later value replaces the earlier one.
        bool ReadDictionary(VtDictionary& dict, int depth)
        {
            // The depth is shared with the prims around the dictionary and does not restart at
            // zero. An attribute of a prim at depth 499 is read at depth 500, so a dictionary in
            // its metadata would start at 501 and is refused.
            if (depth > kMaxDepth)
            {
                return _lex.FailWith("dictionaries nested more than " + std::to_string(kMaxDepth) + " deep");
            }
            if (!_lex.Expect('{'))
            {
                return false;
            }
            while (!_lex.HasError() && !_lex.Accept('}'))
            {
                std::string typeName;
                if (!ReadTypeName(typeName))
                {
                    return false;
                }
                std::string key;
                // A quoted key can hold characters that a name can't, such as spaces. An unquoted
                // key may be joined by ':', as in a:b.
                if (_lex.PeekString() ? !_lex.ReadString(key) : !_lex.ReadNamespacedName(key))
                {
                    return false;
                }
                if (!_lex.Expect('='))
                {
                    return false;
                }
                // This word is handled before the type lookup because a nested dictionary is read
                // by recursion and not by a value type's parser.
                if (typeName == "dictionary")
                {
                    VtDictionary inner;
                    if (!ReadDictionary(inner, depth + 1))
                    {
                        return false;
                    }
                    dict[key] = VtValue(std::move(inner));
                }
                else
                {
                    const SdfValueTypeName type = SdfValueTypeNames->Find(typeName);
                    if (!type)
                    {
                        return _lex.Fail("a value type name, found '" + typeName + "'");
                    }
                    VtValue v;
                    if (!ReadTypedValue(type, v))
                    {
                        return false;
                    }
                    dict[key] = std::move(v);
                }
                _lex.Accept(';');
            }
            return !_lex.HasError();
        }

        // A type name with an optional "[]".
        bool ReadTypeName(std::string& out)
        {
            if (!_lex.ReadIdentifier(out))
            {
                return false;
            }
            if (_lex.Accept('['))
            {
                if (!_lex.Expect(']'))
                {
                    return false;
                }
                // The brackets become part of the name, so that float followed by [] is looked up
                // as the single type name "float[]".
                out += "[]";
            }
            return true;
        }

        // The ReadItem overloads share one signature so that ReadItemList can pick the reader by
        // item type. The depth matters just for items that can carry a dictionary and is left
        // unnamed here.
        bool ReadItem(TfToken& out, int)
        {
            std::string s;
            if (!_lex.ReadString(s))
            {
                return false;
            }
            out = TfToken(s);
            return true;
        }
        bool ReadItem(SdfPath& out, int) { return _lex.ReadPath(out); }
        // Shared by references and payloads. Accepts @a.usda@, @a.usda@</P> or </P>, each with an
        // optional offset block after it. The part that is not written stays empty in the result.
        template <class Arc>
        bool ReadArc(Arc& out, VtDictionary* customData, int depth)
        {
            std::string asset;
            SdfPath path;
            if (_lex.Peek() == '@')
            {
                if (!_lex.ReadAssetPath(asset))
                {
                    return false;
                }
                if (_lex.Peek() == '<' && !_lex.ReadPath(path))
                {
                    return false;
                }
            }
            else if (!_lex.ReadPath(path))
            {
                return _lex.Fail("an asset path or a prim path");
            }
            // An empty path passes, as it is what an arc with just an asset path has. A property
            // path such as </A.b> is refused because an arc has to target a prim.
            if (!path.IsEmpty() && !path.IsPrimPath())
            {
                return _lex.Fail("a prim path as the target, found <" + path.GetString() + ">");
            }
            SdfLayerOffset offset;
            if (!ReadLayerOffset(offset, customData, depth))
            {
                return false;
            }
            // The arc is filled in after all its parts were read, so a failure leaves out as it
            // was.
            out.SetAssetPath(asset);
            out.SetPrimPath(path);
            out.SetLayerOffset(offset);
            return true;
        }
        // References pass a dictionary and so accept customData in the block after the path;
        // payloads pass null and reject that key.
        bool ReadItem(SdfReference& out, int depth)
        {
            VtDictionary data;
            if (!ReadArc(out, &data, depth))
            {
                return false;
            }
            out.SetCustomData(data);
            return true;
        }
        bool ReadItem(SdfPayload& out, int depth) { return ReadArc(out, nullptr, depth); }

        // One item, a bracketed list, or None (the empty list).
        template <class T>
        bool ReadItemList(std::vector<T>& out, int depth)
        {
            out.clear();
            // Gives an empty list and success. Through ReadListOpField without an edit word, this
            // stores an explicit list with no items, which differs from leaving the field unset.
            if (_lex.AcceptWord("None"))
            {
                return true;
            }
            // A single item may stand without brackets, so </A> and [</A>] give the same list.
            if (!_lex.Accept('['))
            {
                T item;
                if (!ReadItem(item, depth))
                {
                    return false;
                }
                out.push_back(std::move(item));
                return true;
            }
            while (!_lex.HasError() && !_lex.Accept(']'))
            {
                T item;
                if (!ReadItem(item, depth))
                {
                    return false;
                }
                out.push_back(std::move(item));
                if (!_lex.Accept(','))
                {
                    return _lex.Expect(']');
                }
            }
            return !_lex.HasError();
        }

        // Starts from the list op already stored in the field, so that several statements build up
        // one value. After "prepend" and then "delete" on the same field, the second statement
        // adds its items to the op that holds the prepended ones. Starting from an empty op would
        // lose the first statement.
        template <class T>
        bool ReadListOpField(SdfSpec& spec, const TfToken& name, bool hasOp, SdfListOpType opType, int depth)
        {
            SdfListOp<T> op = spec.GetField(name).GetWithDefault<SdfListOp<T>>();
            std::vector<T> items;
            if (!ReadItemList(items, depth))
            {
                return false;
            }
            // Without an edit word the items are the explicit list.
            op.SetItems(hasOp ? opType : SdfListOpType::Explicit, items);
            spec.SetField(name, VtValue(std::move(op)));
            return true;
        }

        // Reads one entry: a bare string, or an optional list edit word, a key, '=' and a value
        // whose form depends on the kind of the field. The owner says which kind of spec the block
        // belongs to and is part of the field lookup.
        bool ReadMetadataEntry(SdfSpec& spec, int owner, int depth)
        {
            // A string without a key is the comment of the spec. It has no '=' and is stored
            // without a field lookup; a second such string replaces the first.
            if (_lex.PeekString())
            {
                std::string comment;
                if (!_lex.ReadString(comment))
                {
                    return false;
                }
                spec.SetField(TfToken("comment"), VtValue(comment));
                return true;
            }
            SdfListOpType opType = SdfListOpType::Explicit;
            const bool hasOp = ListOpTypeOf(_lex.PeekWord(), opType);
            if (hasOp)
            {
                // PeekWord consumed nothing, so the edit word has to be taken here before the key
                // can be read.
                _lex.AcceptWord(_lex.PeekWord());
            }
            std::string key;
            if (!_lex.ReadIdentifier(key))
            {
                return false;
            }
            const Sdf_FieldInfo* field = Sdf_FindField(key, owner);
            if (!field)
            {
                return _lex.Fail("a metadata field of this spec, found '" + key + "'");
            }
            // Checked before the value is read, since plain values and dictionaries have no place
            // to store an edit, and dropping the word would change what the statement means.
            if (hasOp && (field->kind == Sdf_FieldKind::Value || field->kind == Sdf_FieldKind::Dictionary))
            {
                return _lex.FailWith("field '" + key + "' is not a list and takes no list edit");
            }
            if (!_lex.Expect('='))
            {
                return false;
            }
            switch (field->kind)
            {
            case Sdf_FieldKind::Value:
            {
                // The parser of the field's type is called directly, so None is not turned into a
                // value block here as it is in ReadTypedValue.
                VtValue v;
                if (!field->valueType.GetInfo()->parse(_lex, v))
                {
                    return false;
                }
                spec.SetField(field->name, v);
                return true;
            }
            case Sdf_FieldKind::Dictionary:
            {
                VtDictionary d;
                if (!ReadDictionary(d, depth + 1))
                {
                    return false;
                }
                spec.SetField(field->name, VtValue(std::move(d)));
                return true;
            }
            case Sdf_FieldKind::TokenListOp:
                return ReadListOpField<TfToken>(spec, field->name, hasOp, opType, depth);
            case Sdf_FieldKind::PathListOp:
                return ReadListOpField<SdfPath>(spec, field->name, hasOp, opType, depth);
            case Sdf_FieldKind::ReferenceListOp:
                return ReadListOpField<SdfReference>(spec, field->name, hasOp, opType, depth);
            case Sdf_FieldKind::PayloadListOp:
                return ReadListOpField<SdfPayload>(spec, field->name, hasOp, opType, depth);
            }
            return false;
        }

        // The block is optional, so callers may call this without looking for the '(' first.
        bool ReadMetadataBlock(SdfSpec& spec, int owner, int depth)
        {
            if (!_lex.Accept('('))
            {
                return true;
            }
            while (!_lex.HasError() && !_lex.Accept(')'))
            {
                if (!ReadMetadataEntry(spec, owner, depth))
                {
                    return false;
                }
                _lex.Accept(';');
            }
            return !_lex.HasError();
        }

        bool ReadPrim(const SdfPrimSpecHandle& parent, int depth)
        {
            // Top-level prims have depth 0, so a prim at depth 500 is still read and one at 501 is
            // refused. The test comes before anything is consumed or created.
            if (depth > kMaxDepth)
            {
                return _lex.FailWith("prims nested more than " + std::to_string(kMaxDepth) + " deep");
            }
            SdfSpecifier specifier;
            if (_lex.AcceptWord("def"))
            {
                specifier = SdfSpecifierDef;
            }
            else if (_lex.AcceptWord("over"))
            {
                specifier = SdfSpecifierOver;
            }
            else if (_lex.AcceptWord("class"))
            {
                specifier = SdfSpecifierClass;
            }
            else
            {
                return _lex.Fail(depth == 0 ? "a prim (def, over or class)" : "a prim or a property");
            }
            std::string typeName;
            // The type name is optional: def Xform "a" has one, def "a" does not. The quoted name
            // tells the two apart, and without a type the spec gets an empty type name.
            if (!_lex.PeekString())
            {
                if (!_lex.ReadIdentifier(typeName))
                {
                    return false;
                }
            }
            std::string name;
            if (!_lex.ReadString(name))
            {
                return false;
            }
            if (!SdfPath::IsValidIdentifier(name))
            {
                return _lex.Fail("a valid prim name, found \"" + name + "\"");
            }
            // Siblings must have different names, whichever specifier they use. The test must come
            // before the new spec is made, which would otherwise be found as its own duplicate.
            if (parent->GetChild(TfToken(name)))
            {
                return _lex.FailWith("prim '" + parent->GetPath().AppendChild(TfToken(name)).GetString() +
                                     "' is defined twice");
            }
            // The spec has to exist before its metadata and body are read, as these are stored on
            // it and child prims need it as their parent.
            SdfPrimSpecHandle prim = SdfPrimSpec::New(parent, name, specifier, typeName);
            if (!ReadMetadataBlock(*prim, Sdf_OwnerPrim, depth) || !_lex.Expect('{'))
            {
                return false;
            }
            while (!_lex.HasError() && !_lex.Accept('}'))
            {
                const std::string_view word = _lex.PeekWord();
                // The word is just peeked at, because ReadPrim consumes it itself to get the
                // specifier. Other words are taken as the start of a property.
                if (word == "def" || word == "over" || word == "class")
                {
                    if (!ReadPrim(prim, depth + 1))
                    {
                        return false;
                    }
                }
                else if (!ReadProperty(prim, depth + 1))
                {
                    return false;
                }
                _lex.Accept(';');
            }
            return !_lex.HasError();
        }

        // Reads an optional list edit, custom, a variability word, and then either rel or a type
        // and a name. The words must come in this order. An attribute name may end in .timeSamples
        // or .connect, which selects what follows the '='.
        bool ReadProperty(const SdfPrimSpecHandle& prim, int depth)
        {
            // Tested first so that a text which ends inside a prim is reported with the path of
            // the prim left open, not as a missing type name.
            if (_lex.AtEnd())
            {
                return _lex.Fail("'}' to close prim " + prim->GetPath().GetString());
            }
            SdfListOpType opType = SdfListOpType::Explicit;
            const bool hasOp = ListOpTypeOf(_lex.PeekWord(), opType);
            if (hasOp)
            {
                _lex.AcceptWord(_lex.PeekWord());
            }
            const bool custom = _lex.AcceptWord("custom");
            // Two flags are kept because the defaults differ. An attribute is varying unless
            // marked uniform, and a relationship is uniform unless marked varying, so each looks
            // at the flag that departs from its own default.
            bool uniform = false;
            bool varying = false;
            if (_lex.AcceptWord("uniform") || _lex.AcceptWord("config"))
            {
                uniform = true;
            }
            else if (_lex.AcceptWord("varying"))
            {
                varying = true;
            }
            if (_lex.AcceptWord("rel"))
            {
                return ReadRelationship(prim, custom, varying, hasOp, opType, depth);
            }
            std::string typeName;
            if (!ReadTypeName(typeName))
            {
                return false;
            }
            const SdfValueTypeName type = SdfValueTypeNames->Find(typeName);
            if (!type)
            {
                return _lex.Fail("a value type name or 'rel', found '" + typeName + "'");
            }
            std::string name;
            if (!_lex.ReadNamespacedName(name))
            {
                return false;
            }
            std::string part;
            if (_lex.Accept('.'))
            {
                if (!_lex.ReadIdentifier(part))
                {
                    return false;
                }
                if (part != "timeSamples" && part != "connect")
                {
                    return _lex.Fail("'timeSamples' or 'connect' after '.', found '" + part + "'");
                }
            }
            // For attributes a list edit applies to connections alone, as in prepend float
            // a.connect = </B.x>. A default value or time samples are no lists.
            if (hasOp && part != "connect")
            {
                return _lex.Fail("'.connect' after a list edit of an attribute");
            }
            // One attribute may be spread over several statements, such as float a = 1 followed by
            // float a.timeSamples = { 0: 2 }. Later ones reuse the spec and must repeat the same
            // type; their custom and variability words do not change it.
            SdfAttributeSpecHandle attr = prim->GetAttribute(TfToken(name));
            if (attr)
            {
                if (attr->GetTypeName() != type)
                {
                    return _lex.FailWith("attribute '" + attr->GetPath().GetString() + "' is declared as " +
                                         attr->GetTypeName().GetAsToken().GetString() + " and as " + typeName);
                }
            }
            else
            {
                // There is no attribute of this name, so a property found here is of the other
                // kind. Both kinds share one set of names within a prim.
                if (prim->GetProperty(TfToken(name)))
                {
                    return _lex.FailWith("property '" + name + "' is both a relationship and an attribute");
                }
                attr = SdfAttributeSpec::New(prim, name, type, uniform ? SdfVariabilityUniform : SdfVariabilityVarying,
                                             custom);
                if (!attr)
                {
                    return _lex.FailWith("attribute '" + name + "' cannot be created");
                }
            }
            // This form and .connect return here, so a metadata block can follow just the plain
            // form of the statement.
            if (part == "timeSamples")
            {
                return _lex.Expect('=') && ReadTimeSamples(*attr);
            }
            if (part == "connect")
            {
                std::vector<SdfPath> paths;
                if (!_lex.Expect('=') || !ReadItemList(paths, depth))
                {
                    return false;
                }
                // Without an edit word opType is still Explicit, so hasOp needs no test here.
                attr->GetConnectionPathList().SetItems(opType, paths);
                return true;
            }
            // The value is optional. A bare float a declares the attribute and sets no default,
            // which differs from float a = None, where the default is a value block.
            if (_lex.Accept('='))
            {
                VtValue v;
                if (!ReadTypedValue(type, v))
                {
                    return false;
                }
                attr->SetDefaultValue(v);
            }
            return ReadMetadataBlock(*attr, Sdf_OwnerProperty, depth);
        }

        // Reads pairs such as { 0: 1.5, 10: None }, where None blocks the value at that time.
        // Values are parsed with the attribute's declared type. Each sample is stored as soon as
        // it is read, and a trailing comma is allowed.
        bool ReadTimeSamples(SdfAttributeSpec& attr)
        {
            if (!_lex.Expect('{'))
            {
                return false;
            }
            while (!_lex.HasError() && !_lex.Accept('}'))
            {
                double time = 0.0;
                VtValue v;
                if (!_lex.ReadDouble(time) || !_lex.Expect(':') || !ReadTypedValue(attr.GetTypeName(), v))
                {
                    return false;
                }
                attr.SetTimeSample(time, v);
                if (!_lex.Accept(','))
                {
                    return _lex.Expect('}');
                }
            }
            return !_lex.HasError();
        }

        // Called after the word rel was consumed. As with attributes, a later statement reuses the
        // spec, and its custom and variability words have no effect on it.
        bool ReadRelationship(const SdfPrimSpecHandle& prim, bool custom, bool varying, bool hasOp, SdfListOpType opType,
                              int depth)
        {
            std::string name;
            if (!_lex.ReadNamespacedName(name))
            {
                return false;
            }
            SdfRelationshipSpecHandle rel = prim->GetRelationship(TfToken(name));
            if (!rel)
            {
                if (prim->GetProperty(TfToken(name)))
                {
                    return _lex.FailWith("property '" + name + "' is both an attribute and a relationship");
                }
                rel = SdfRelationshipSpec::New(prim, name, custom, varying ? SdfVariabilityVarying : SdfVariabilityUniform);
                if (!rel)
                {
                    return _lex.FailWith("relationship '" + name + "' cannot be created");
                }
            }
            // Without '=' the statement just declares the relationship, and its target list is not
            // touched. With = None the explicit list is set to no items.
            if (_lex.Accept('='))
            {
                std::vector<SdfPath> paths;
                if (!ReadItemList(paths, depth))
                {
                    return false;
                }
                rel->GetTargetPathList().SetItems(hasOp ? opType : SdfListOpType::Explicit, paths);
            }
            else if (hasOp)
            {
                return _lex.Fail("'=' and the target paths of the list edit");
            }
            return ReadMetadataBlock(*rel, Sdf_OwnerProperty, depth);
        }

        // A view of the same buffer the lexer works on, used for the header check. The characters
        // are not copied here, so the buffer must outlive the reader.
        std::string_view _text;
        Sdf_TextLexer _lex;
        SdfLayer& _layer;
    };

    // On success error is emptied, so a message from an earlier call does not remain. On failure
    // it holds the first error, and the layer keeps what was added to it before that point.
    bool Sdf_ReadTextLayer(std::string_view text, const std::string& fileName, SdfLayer& layer, std::string& error)
    {
        Sdf_TextReader reader(text, fileName, layer);
        if (!reader.Read())
        {
            error = reader.GetError();
            return false;
        }
        error.clear();
        return true;
    }
} // namespace pxr
