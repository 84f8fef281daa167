/*
 * Builds the one table of value types and turns values into layer text and back. The WriteElem and
 * ParseElem overloads hold the syntax of each C++ type; WriteValue and ParseValue wrap them for a
 * VtValue, and Registry::Add stores their instances as plain function pointers, so a caller needs
 * only the Sdf_ValueTypeInfo. The SdfValueTypeName methods at the end read that entry through a
 * pointer that may be null. The table is filled on the first call of GetRegistry and only read
 * afterwards. Syntax lives in two places, so a change to a writer needs the matching change in its
 * parser.
 */
#include <pxr/usd/sdf/valueTypeRegistry.h>

#include <pxr/base/vt/types.h>
#include <pxr/usd/sdf/assetPath.h>
#include <pxr/usd/sdf/textLexer.h>
#include <pxr/usd/sdf/textWriter.h>
#include <pxr/usd/sdf/valueTypeNames.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <type_traits>
#include <unordered_map>

namespace pxr
{
    namespace
    {
        // Text form of one element, by C++ type.
        void WriteElem(Sdf_TextWriter& w, bool v) { w.Bool(v); }
        // Goes through UInt, not Char, so the value 65 becomes the text 65 and not the letter A.
        void WriteElem(Sdf_TextWriter& w, unsigned char v) { w.UInt(v); }
        void WriteElem(Sdf_TextWriter& w, int v) { w.Int(v); }
        void WriteElem(Sdf_TextWriter& w, unsigned int v) { w.UInt(v); }
        void WriteElem(Sdf_TextWriter& w, int64_t v) { w.Int(v); }
        void WriteElem(Sdf_TextWriter& w, uint64_t v) { w.UInt(v); }
        void WriteElem(Sdf_TextWriter& w, float v) { w.Float(v); }
        void WriteElem(Sdf_TextWriter& w, double v) { w.Double(v); }
        void WriteElem(Sdf_TextWriter& w, const std::string& v) { w.String(v); }
        // Tokens and strings have the same quoted form. The text alone cannot tell them apart; the
        // type name chosen by the reader decides which ParseElem runs.
        void WriteElem(Sdf_TextWriter& w, const TfToken& v) { w.String(v.GetString()); }
        // A refused path is not visible in the result of WriteValue, which is true for any held
        // asset path. The reason stays in the writer until TakeError is called.
        void WriteElem(Sdf_TextWriter& w, const SdfAssetPath& v) { w.AssetPath(v.GetAssetPath()); }
        template <class T, int N>
        void WriteElem(Sdf_TextWriter& w, const GfVec<T, N>& v)
        {
            // A tuple with one pair of parentheses: GfVec3f(1, 2, 3) becomes (1, 2, 3). The
            // component type T selects the scalar overload, so one template serves int, float and
            // double vectors.
            w.Char('(');
            for (int i = 0; i < N; ++i)
            {
                if (i)
                {
                    w.Char(',');
                    w.Char(' ');
                }
                WriteElem(w, v[i]);
            }
            w.Char(')');
        }
        template <class T>
        void WriteElem(Sdf_TextWriter& w, const GfQuat<T>& q)
        {
            // Real part first.
            w.Char('(');
            WriteElem(w, q.GetReal());
            for (int i = 0; i < 3; ++i)
            {
                w.Raw(", ");
                WriteElem(w, q.GetImaginary()[i]);
            }
            w.Char(')');
        }
        // Rows are nested tuples, written from row 0 on: a 2x2 identity becomes ((1, 0), (0, 1)).
        template <int N>
        void WriteElem(Sdf_TextWriter& w, const GfMatrixNd<N>& m)
        {
            w.Char('(');
            for (int r = 0; r < N; ++r)
            {
                if (r)
                {
                    w.Raw(", ");
                }
                w.Char('(');
                for (int c = 0; c < N; ++c)
                {
                    if (c)
                    {
                        w.Raw(", ");
                    }
                    w.Double(m[r][c]);
                }
                w.Char(')');
            }
            w.Char(')');
        }
        // The cast selects the template above. Passing m as it is would choose this overload
        // again, as the better match, and recurse without end.
        void WriteElem(Sdf_TextWriter& w, const GfMatrix4d& m) { WriteElem(w, static_cast<const GfMatrixNd<4>&>(m)); }
        // Must stay below the overloads for its element types. A call inside a template finds only
        // those declared before it, because argument-dependent lookup does not look into the
        // unnamed namespace. A new element type therefore needs its WriteElem above this point,
        // and the same holds for ParseElem.
        template <class T>
        void WriteElem(Sdf_TextWriter& w, const VtArray<T>& a)
        {
            w.Char('[');
            // Separators go before the second and later elements, so an empty array gives [] and
            // no comma trails.
            bool first = true;
            for (const auto& e : a)
            {
                if (!first)
                {
                    w.Char(',');
                    w.Char(' ');
                }
                first = false;
                // The cast fixes the overload to that of T, whatever type the array's iterator
                // yields.
                WriteElem(w, static_cast<const T&>(e));
            }
            w.Char(']');
        }

        // The parsers return false at the first mismatch. The tuple and matrix forms may by then
        // have changed part of their target, so callers must not use it after a failure;
        // ParseValue keeps this away from its own caller.
        bool ParseElem(Sdf_TextLexer& l, bool& v) { return l.ReadBool(v); }
        bool ParseElem(Sdf_TextLexer& l, unsigned char& v) { return l.ReadInteger(v); }
        bool ParseElem(Sdf_TextLexer& l, int& v) { return l.ReadInteger(v); }
        bool ParseElem(Sdf_TextLexer& l, unsigned int& v) { return l.ReadInteger(v); }
        bool ParseElem(Sdf_TextLexer& l, int64_t& v) { return l.ReadInteger(v); }
        bool ParseElem(Sdf_TextLexer& l, uint64_t& v) { return l.ReadInteger(v); }
        bool ParseElem(Sdf_TextLexer& l, float& v) { return l.ReadFloat(v); }
        bool ParseElem(Sdf_TextLexer& l, double& v) { return l.ReadDouble(v); }
        bool ParseElem(Sdf_TextLexer& l, std::string& v) { return l.ReadString(v); }
        bool ParseElem(Sdf_TextLexer& l, TfToken& v)
        {
            // Read into a local string first, so v keeps its old value when the read fails.
            std::string s;
            if (!l.ReadString(s))
            {
                return false;
            }
            v = TfToken(s);
            return true;
        }
        bool ParseElem(Sdf_TextLexer& l, SdfAssetPath& v)
        {
            std::string s;
            if (!l.ReadAssetPath(s))
            {
                return false;
            }
            v = SdfAssetPath(s);
            return true;
        }
        template <class T, int N>
        bool ParseElem(Sdf_TextLexer& l, GfVec<T, N>& v)
        {
            if (!l.Expect('('))
            {
                return false;
            }
            for (int i = 0; i < N; ++i)
            {
                // A comma is required before each component but the first, and exactly N
                // components are read. For N = 3, (1, 2) fails at the missing comma and (1, 2, 3,
                // 4) fails at the closing parenthesis.
                if ((i && !l.Expect(',')) || !ParseElem(l, v[i]))
                {
                    return false;
                }
            }
            return l.Expect(')');
        }
        template <class T>
        bool ParseElem(Sdf_TextLexer& l, GfQuat<T>& q)
        {
            // Read as a plain 4-tuple in the writer's order, so v[0] is the real part and v[1] to
            // v[3] are the imaginary part.
            GfVec<T, 4> v;
            if (!ParseElem(l, v))
            {
                return false;
            }
            q = GfQuat<T>(v[0], v[1], v[2], v[3]);
            return true;
        }
        template <int N>
        bool ParseElem(Sdf_TextLexer& l, GfMatrixNd<N>& m)
        {
            if (!l.Expect('('))
            {
                return false;
            }
            for (int r = 0; r < N; ++r)
            {
                // A row has the syntax of a double vector, so the GfVec parser checks its
                // parentheses and its length. A matrix with too few rows fails at the missing
                // comma, one with too many at the final Expect.
                GfVec<double, N> row;
                if ((r && !l.Expect(',')) || !ParseElem(l, row))
                {
                    return false;
                }
                m.SetRow(r, row);
            }
            return l.Expect(')');
        }
        // As in the writer, the cast to the base type is what keeps this overload from calling
        // itself.
        bool ParseElem(Sdf_TextLexer& l, GfMatrix4d& m) { return ParseElem(l, static_cast<GfMatrixNd<4>&>(m)); }
        template <class T>
        bool ParseElem(Sdf_TextLexer& l, VtArray<T>& a)
        {
            if (!l.Expect('['))
            {
                return false;
            }
            // Elements collect here and reach the array only after the closing bracket, so a list
            // that breaks off halfway leaves a unchanged.
            std::vector<T> items;
            // Takes the bracket of an empty list at once; the loop then never runs and the array
            // ends up empty.
            if (!l.Accept(']'))
            {
                do
                {
                    // A trailing comma before ']' is allowed.
                    if (l.Peek() == ']')
                    {
                        // Reached only after a comma, since a bracket right after the opening one
                        // was taken above. In [1, 2,] the loop stops here with two items, and the
                        // Expect below consumes the bracket.
                        break;
                    }
                    T e{};
                    if (!ParseElem(l, e))
                    {
                        return false;
                    }
                    items.push_back(std::move(e));
                } while (l.Accept(','));
                if (!l.Expect(']'))
                {
                    return false;
                }
            }
            a = VtArray<T>(std::move(items));
            return true;
        }

        // Type-erased writer stored in Sdf_ValueTypeInfo::write. T must be the held type itself,
        // with no conversion: an int held in v is refused by the float instance, and nothing has
        // been written when false is returned.
        template <class T>
        bool WriteValue(Sdf_TextWriter& w, const VtValue& v)
        {
            if (!v.IsHolding<T>())
            {
                return false;
            }
            WriteElem(w, v.Get<T>());
            return true;
        }

        // Counterpart stored in Sdf_ValueTypeInfo::parse. It parses into a local and sets out only
        // on success, so a failure leaves the caller's value alone.
        template <class T>
        bool ParseValue(Sdf_TextLexer& l, VtValue& out)
        {
            T v{};
            if (!ParseElem(l, v))
            {
                return false;
            }
            out = VtValue(std::move(v));
            return true;
        }

        // Value-initializes T, which gives 0 for the numeric types, false for bool and an empty
        // string.
        template <class T>
        T DefaultOf()
        {
            return T{};
        }

        // Owns the entries and the indexes into them. The maps, the handles in names and the
        // scalar and array links are all raw pointers into entries, so entries must never be
        // erased or moved.
        struct Registry
        {
            // A deque keeps references valid across emplace_back. In a vector, the second
            // emplace_back in Add could leave the reference s dangling.
            std::deque<Sdf_ValueTypeInfo> entries; // stable addresses
            std::unordered_map<std::string, const Sdf_ValueTypeInfo*> byName;
            // Keyed by the address of the type_info, which is enough for telling entries apart
            // while the table is built. Lookups compare the type_info objects themselves; see
            // SdfGetValueTypeNameForValue.
            std::unordered_map<const std::type_info*, const Sdf_ValueTypeInfo*> byType;
            Sdf_ValueTypeNamesType names;

            // Registers a scalar and its array together and returns the scalar's handle.
            // Add<GfVec3f>("point3f", "Point") creates point3f and point3f[], both with the role
            // Point, while byType keeps pointing to float3.
            template <class T>
            SdfValueTypeName Add(const char* name, const char* role)
            {
                Sdf_ValueTypeInfo& s = entries.emplace_back();
                s.name = TfToken(name);
                s.role = TfToken(role);
                s.type = &typeid(T);
                s.defaultValue = VtValue(DefaultOf<T>());
                s.write = &WriteValue<T>;
                s.parse = &ParseValue<T>;
                Sdf_ValueTypeInfo& a = entries.emplace_back();
                a.name = TfToken(std::string(name) + "[]");
                a.role = s.role;
                a.type = &typeid(VtArray<T>);
                a.isArray = true;
                a.defaultValue = VtValue(VtArray<T>());
                a.write = &WriteValue<VtArray<T>>;
                a.parse = &ParseValue<VtArray<T>>;
                // Each entry is linked to itself in its own kind, so GetScalarType of a scalar and
                // GetArrayType of an array return the same name. There are no arrays of arrays.
                s.scalar = &s;
                s.array = &a;
                a.scalar = &s;
                a.array = &a;
                // Assignment lets a later entry replace an earlier one of the same name, unlike
                // the emplace below, so names must be unique.
                byName[s.name.GetString()] = &s;
                byName[a.name.GetString()] = &a;
                // The role-free name is the first registered for a C++ type.
                byType.emplace(s.type, &s);
                // emplace does nothing when the key exists: GfVec3f arrays stay float3[] although
                // point3f[], normal3f[] and others follow.
                byType.emplace(a.type, &a);
                return SdfValueTypeName(&s);
            }

            Registry()
            {
                // The one table of value types: member, name, C++ type, role.
#define SDF_ADD(member, name, T, role)                                                                                     \
    names.member = Add<T>(name, role);                                                                                     \
    names.member##Array = names.member.GetArrayType();
                // Order matters. Role-free names must come before names with a role over the same
                // C++ type, such as float3 before point3f and matrix4d before frame4d, or
                // SdfGetValueTypeNameForValue would return a name with a role. A new row also
                // needs its member in SDF_VALUE_TYPE_MEMBERS; a member without a row here stays an
                // invalid name.
                SDF_ADD(Bool, "bool", bool, "")
                SDF_ADD(UChar, "uchar", unsigned char, "")
                SDF_ADD(Int, "int", int, "")
                SDF_ADD(UInt, "uint", unsigned int, "")
                SDF_ADD(Int64, "int64", int64_t, "")
                SDF_ADD(UInt64, "uint64", uint64_t, "")
                SDF_ADD(Float, "float", float, "")
                SDF_ADD(Double, "double", double, "")
                SDF_ADD(String, "string", std::string, "")
                SDF_ADD(Token, "token", TfToken, "")
                SDF_ADD(Asset, "asset", SdfAssetPath, "")
                SDF_ADD(Int2, "int2", GfVec2i, "")
                SDF_ADD(Int3, "int3", GfVec3i, "")
                SDF_ADD(Int4, "int4", GfVec4i, "")
                SDF_ADD(Float2, "float2", GfVec2f, "")
                SDF_ADD(Float3, "float3", GfVec3f, "")
                SDF_ADD(Float4, "float4", GfVec4f, "")
                SDF_ADD(Double2, "double2", GfVec2d, "")
                SDF_ADD(Double3, "double3", GfVec3d, "")
                SDF_ADD(Double4, "double4", GfVec4d, "")
                SDF_ADD(Point3f, "point3f", GfVec3f, "Point")
                SDF_ADD(Point3d, "point3d", GfVec3d, "Point")
                SDF_ADD(Vector3f, "vector3f", GfVec3f, "Vector")
                SDF_ADD(Vector3d, "vector3d", GfVec3d, "Vector")
                SDF_ADD(Normal3f, "normal3f", GfVec3f, "Normal")
                SDF_ADD(Normal3d, "normal3d", GfVec3d, "Normal")
                SDF_ADD(Color3f, "color3f", GfVec3f, "Color")
                SDF_ADD(Color3d, "color3d", GfVec3d, "Color")
                SDF_ADD(Color4f, "color4f", GfVec4f, "Color")
                SDF_ADD(Color4d, "color4d", GfVec4d, "Color")
                SDF_ADD(TexCoord2f, "texCoord2f", GfVec2f, "TextureCoordinate")
                SDF_ADD(TexCoord2d, "texCoord2d", GfVec2d, "TextureCoordinate")
                SDF_ADD(TexCoord3f, "texCoord3f", GfVec3f, "TextureCoordinate")
                SDF_ADD(TexCoord3d, "texCoord3d", GfVec3d, "TextureCoordinate")
                SDF_ADD(Quatf, "quatf", GfQuatf, "")
                SDF_ADD(Quatd, "quatd", GfQuatd, "")
                SDF_ADD(Matrix2d, "matrix2d", GfMatrix2d, "")
                SDF_ADD(Matrix3d, "matrix3d", GfMatrix3d, "")
                SDF_ADD(Matrix4d, "matrix4d", GfMatrix4d, "")
                SDF_ADD(Frame4d, "frame4d", GfMatrix4d, "Frame")
#undef SDF_ADD
            }
        };

        // Built once, on first use; initialization of a local static is thread-safe. The object is
        // never deleted, so handles and references into it still work while other statics are
        // destroyed at exit. The Registry constructor must not call back into this function,
        // because its static is still being initialized then.
        const Registry& GetRegistry()
        {
            static const Registry* registry = new Registry;
            return *registry;
        }
    } // namespace

    const Sdf_ValueTypeNamesType& Sdf_GetValueTypeNames() { return GetRegistry().names; }

    // Searches the shared table by exact, case-sensitive spelling, brackets included: "color3f[]"
    // finds the array and "Color3f" finds nothing.
    SdfValueTypeName Sdf_ValueTypeNamesType::Find(const std::string& name) const
    {
        const Registry& r = GetRegistry();
        auto it = r.byName.find(name);
        return it == r.byName.end() ? SdfValueTypeName() : SdfValueTypeName(it->second);
    }

    // Add creates entries in pairs, so each scalar is followed directly by its array: bool,
    // bool[], uchar, uchar[] and so on.
    std::vector<SdfValueTypeName> Sdf_ValueTypeNamesType::GetAll() const
    {
        std::vector<SdfValueTypeName> out;
        for (const Sdf_ValueTypeInfo& e : GetRegistry().entries)
        {
            out.emplace_back(&e);
        }
        return out;
    }

    // The role cannot be recovered from a value: a GfVec3f gives float3 even if it came from a
    // color3f attribute.
    SdfValueTypeName SdfGetValueTypeNameForValue(const VtValue& value)
    {
        if (value.IsEmpty())
        {
            return SdfValueTypeName();
        }
        const Registry& r = GetRegistry();
        // Scans instead of calling find, because one type can have several type_info objects, for
        // example in different shared libraries. Comparing the objects with == handles that;
        // comparing the key addresses would not.
        for (const auto& [type, info] : r.byType)
        {
            if (*type == value.GetType())
            {
                return SdfValueTypeName(info);
            }
        }
        // Also the result for types that are held in values but not registered, such as
        // SdfValueBlock.
        return SdfValueTypeName();
    }

    TfToken SdfValueTypeName::GetAsToken() const { return _info ? _info->name : TfToken(); }

    // An invalid name answers typeid(void), so callers can compare types without testing the
    // handle first.
    const std::type_info& SdfValueTypeName::GetType() const { return _info ? *_info->type : typeid(void); }

    const TfToken& SdfValueTypeName::GetRole() const
    {
        // The result is a reference, so the empty role needs storage that outlives the call.
        static const TfToken none;
        return _info ? _info->role : none;
    }

    bool SdfValueTypeName::IsArray() const { return _info && _info->isArray; }

    // An invalid name stays invalid here and in GetArrayType, so calls can be chained without a
    // check in between.
    SdfValueTypeName SdfValueTypeName::GetScalarType() const { return SdfValueTypeName(_info ? _info->scalar : nullptr); }

    SdfValueTypeName SdfValueTypeName::GetArrayType() const { return SdfValueTypeName(_info ? _info->array : nullptr); }

    const VtValue& SdfValueTypeName::GetDefaultValue() const
    {
        // An invalid name yields this empty value, whereas an array name yields a value that holds
        // an empty array.
        static const VtValue none;
        return _info ? _info->defaultValue : none;
    }
} // namespace pxr
