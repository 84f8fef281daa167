/*
 * Writes a table of preview surface inputs as a UsdShade network under a material. The
 * constructors fill the tables with default values, and the writer compares against these to
 * author only what differs. A textured input becomes a texture reader connected to the surface
 * shader, while an untextured one becomes a plain value. Texture readers share one coordinate
 * source, so the optional 2D transform has to be written before the first of them.
 */
#include <Common/Convert/Material/MaterialConvertUtil.h>

#include <pxr/usd/sdf/assetPath.h>
#include <pxr/usd/usdShade/shader.h>

#include <cmath>
#include <optional>
#include <typeinfo>

namespace UsdImport
{
    using namespace pxr;

    // The values given here serve as both starting value and yardstick: WriteInputIfChanged leaves
    // out an input still equal to its default, and a consumer then falls back on the node's own
    // default. Changing one here also changes which values get written.
    UvTextureInputs::UvTextureInputs()
        : file("file", SdfValueTypeNames->Asset, std::string())
        , st("st", SdfValueTypeNames->Float2, GfVec2f(0.0f, 0.0f))
        , wrapS("wrapS", SdfValueTypeNames->Token, TfToken("useMetadata"))
        , wrapT("wrapT", SdfValueTypeNames->Token, TfToken("useMetadata"))
        , fallback("fallback", SdfValueTypeNames->Float4, GfVec4f(0.0f, 0.0f, 0.0f, 1.0f))
        , scale("scale", SdfValueTypeNames->Float4, GfVec4f(1.0f, 1.0f, 1.0f, 1.0f))
        , bias("bias", SdfValueTypeNames->Float4, GfVec4f(0.0f, 0.0f, 0.0f, 0.0f))
        , sourceColorSpace("sourceColorSpace", SdfValueTypeNames->Token, TfToken("auto"))
    {
    }

    // These three defaults form the identity transform, and WriteTransform2d makes no node while
    // they hold.
    Transform2dInputs::Transform2dInputs()
        : rotation("rotation", SdfValueTypeNames->Float, 0.0f)
        , scale("scale", SdfValueTypeNames->Float2, GfVec2f(1.0f, 1.0f))
        , translation("translation", SdfValueTypeNames->Float2, GfVec2f(0.0f, 0.0f))
    {
    }

    PreviewSurfaceInputTable::PreviewSurfaceInputTable()
        // A material makes one table: copying the defaults spares making the
        // some hundred names and values of every entry anew each time.
        : PreviewSurfaceInputTable([]() -> const PreviewSurfaceInputTable& {
            // The tag selects the constructor that fills in the entries. Default construction here
            // would re-enter this function while its static is still being initialized, which is
            // undefined.
            static const PreviewSurfaceInputTable defaults{ Defaults{} };
            return defaults;
        }())
    {
    }

    // Builds the one shared instance that default-constructed tables are copied from. Names and
    // types are used directly when the shader inputs are created, so they must match the
    // UsdPreviewSurface inputs.
    PreviewSurfaceInputTable::PreviewSurfaceInputTable(Defaults)
        : diffuseColor("diffuseColor", SdfValueTypeNames->Color3f, GfVec3f(0.18f, 0.18f, 0.18f))
        , emissiveColor("emissiveColor", SdfValueTypeNames->Color3f, GfVec3f(0.0f, 0.0f, 0.0f))
        , useSpecularWorkflow("useSpecularWorkflow", SdfValueTypeNames->Int, 0)
        , specularColor("specularColor", SdfValueTypeNames->Color3f, GfVec3f(0.0f, 0.0f, 0.0f))
        , metallic("metallic", SdfValueTypeNames->Float, 0.0f)
        , roughness("roughness", SdfValueTypeNames->Float, 0.5f)
        , clearcoat("clearcoat", SdfValueTypeNames->Float, 0.0f)
        , clearcoatRoughness("clearcoatRoughness", SdfValueTypeNames->Float, 0.01f)
        , opacity("opacity", SdfValueTypeNames->Float, 1.0f)
        , opacityMode("opacityMode", SdfValueTypeNames->Token, TfToken("transparent"))
        , opacityThreshold("opacityThreshold", SdfValueTypeNames->Float, 0.0f)
        , ior("ior", SdfValueTypeNames->Float, 1.5f)
        , normal("normal", SdfValueTypeNames->Normal3f, GfVec3f(0.0f, 0.0f, 1.0f))
        , displacement("displacement", SdfValueTypeNames->Float, 0.0f)
        , occlusion("occlusion", SdfValueTypeNames->Float, 1.0f)
    {
    }

    namespace
    {
        // Vectors differ from their defaults by their squared distance (single
        // precision), floats by their absolute difference (double precision).
        template <class S, int N>
        float SquaredDifference(const ShaderInput<GfVec<S, N>>& input)
        {
            float sum = 0.0f;
            for (int i = 0; i < N; ++i)
            {
                const float d = static_cast<float>(input.value[i]) - static_cast<float>(input.defaultValue[i]);
                sum += d * d;
            }
            return sum;
        }

        double AbsoluteDifference(const ShaderInput<float>& input)
        {
            return std::abs(static_cast<double>(input.value) - static_cast<double>(input.defaultValue));
        }

        // An input is left out only when its value lies within the tolerance of
        // its default; a value that is not a number lies within no tolerance and
        // is written as set. Everything else is compared for equality.
        template <class T>
        bool IsChanged(const ShaderInput<T>& input)
        {
            return !(input.value == input.defaultValue);
        }

        template <class S, int N>
        bool IsChanged(const ShaderInput<GfVec<S, N>>& input)
        {
            // The limit is a squared distance, so 1e-18 stands for a distance of 1e-9. The negated
            // form makes NaN count as changed, since a comparison with NaN is false; writing it as
            // "> 1e-18f" would drop NaN.
            return !(SquaredDifference(input) <= 1e-18f);
        }

        // As a non-template this overload wins over the generic one for float inputs. Roughness
        // 0.5 against its default 0.5 gives 0 and is left out; 0.6 gives about 0.1 and is written.
        bool IsChanged(const ShaderInput<float>& input) { return !(AbsoluteDifference(input) < 1e-9); }

        // One call of the writer: the material, and the coordinate sources made so far.
        class PreviewSurfaceWriter
        {
        public:
            // The table is held by reference and must outlive the writer; Write also changes it
            // when the normal is textured.
            PreviewSurfaceWriter(PreviewSurfaceInputTable& table, const UsdShadeMaterial& material)
                : m_table(table)
                , m_stage(material.GetPrim().GetStage())
                , m_materialPath(material.GetPath())
                , m_material(material)
            {
            }

            void Write()
            {
                // The surface shader comes first because the later steps create their inputs on
                // m_shader.
                m_shader = DefineShader("PBRShader", "UsdPreviewSurface");
                UsdShadeOutput surface = m_shader.CreateOutput(TfToken("surface"), SdfValueTypeNames->Token);
                m_material.CreateSurfaceOutput().ConnectToSource(surface);

                // Must run before any textured input: CreateUvTextureReader looks at
                // m_coordinateSource once per reader, and a reader made earlier would connect
                // straight to stReader and miss the transform.
                WriteTransform2d();

                WriteTexturedInput(m_table.diffuseColor);
                WriteTexturedInput(m_table.emissiveColor);
                WriteInputIfChanged(m_shader, m_table.useSpecularWorkflow);
                // Only the exact value 1 selects the specular colour; any other value, such as 0
                // or 2, writes metallic. The entry not chosen is skipped even if it is set or
                // textured.
                if (m_table.useSpecularWorkflow.value == 1)
                {
                    WriteTexturedInput(m_table.specularColor);
                }
                else
                {
                    WriteTexturedInput(m_table.metallic);
                }
                WriteTexturedInput(m_table.roughness);
                WriteTexturedInput(m_table.clearcoat);
                WriteTexturedInput(m_table.clearcoatRoughness);
                WriteTexturedInput(m_table.opacity);
                WriteInputIfChanged(m_shader, m_table.opacityMode);
                WriteTexturedInput(m_table.opacityThreshold);
                WriteTexturedInput(m_table.ior);
                // This replaces whatever scale and bias the caller had set for the normal texture,
                // and the new values remain in the caller's table. It has to precede the write of
                // the normal, which copies them to the reader.
                if (m_table.normal.IsTextured())
                {
                    // Normal maps store [-1, 1] as [0, 1].
                    m_table.normal.texture.scale.value = GfVec4f(2.0f, 2.0f, 2.0f, 1.0f);
                    // With scale 2 and bias -1, a stored 0 becomes -1, 0.5 becomes 0 and 1 becomes
                    // 1. Alpha passes unchanged with scale 1 and bias 0.
                    m_table.normal.texture.bias.value = GfVec4f(-1.0f, -1.0f, -1.0f, 0.0f);
                }
                WriteTexturedInput(m_table.normal);
                WriteTexturedInput(m_table.displacement);
                WriteTexturedInput(m_table.occlusion);
            }

        private:
            UsdShadeShader DefineShader(const std::string& name, const char* id)
            {
                // The node is a direct child of the material, so its name must be unique there;
                // Define on a path that already holds a prim reuses that prim.
                UsdShadeShader shader = UsdShadeShader::Define(m_stage, m_materialPath.AppendChild(TfToken(name)));
                shader.CreateIdAttr(VtValue(TfToken(id)));
                return shader;
            }

            template <class T>
            void WriteInputIfChanged(const UsdShadeShader& shader, const ShaderInput<T>& input)
            {
                if (IsChanged(input))
                {
                    shader.CreateInput(input.name, input.valueType).Set(input.value);
                }
            }

            void WriteTransform2d()
            {
                // NaN fails these comparisons and so does not bring the node into being by itself,
                // though WriteInputIfChanged writes it once another entry has. A rotation of 90
                // alone is enough: the node is made and scale and translation stay unwritten.
                const Transform2dInputs& t = m_table.transform2d;
                // The node is made for an entry that measurably differs from its default.
                if (!(SquaredDifference(t.scale) > 1e-18f) && !(SquaredDifference(t.translation) > 1e-18f) &&
                    !(AbsoluteDifference(t.rotation) >= 1e-9))
                {
                    return;
                }
                UsdShadeShader transform = DefineShader("Transform2d", "UsdTransform2d");
                UsdShadeInput in = transform.CreateInput(TfToken("in"), SdfValueTypeNames->Float2);
                // From here on texture readers take their coordinates from the transform, which
                // itself reads from stReader.
                m_coordinateSource = transform.CreateOutput(TfToken("result"), SdfValueTypeNames->Float2);
                in.ConnectToSource(GetStReaderOutput());
                WriteInputIfChanged(transform, t.scale);
                WriteInputIfChanged(transform, t.rotation);
                WriteInputIfChanged(transform, t.translation);
            }

            const UsdShadeOutput& GetStReaderOutput()
            {
                // Made on first use and then shared, so a material without textures or transform
                // gets no stReader.
                if (!m_stReaderOutput)
                {
                    UsdShadeShader reader = DefineShader("stReader", "UsdPrimvarReader_float2");
                    reader.CreateInput(TfToken("varname"), SdfValueTypeNames->Token).Set(TfToken("st"));
                    m_stReaderOutput = reader.CreateOutput(TfToken("result"), SdfValueTypeNames->Float2);
                }
                return *m_stReaderOutput;
            }

            template <class T>
            void WriteTexturedInput(const TexturedShaderInput<T>& input)
            {
                // A textured input gets a connection only; its constant value is not written.
                if (input.IsTextured())
                {
                    CreateUvTextureReader(input);
                }
                else
                {
                    WriteInputIfChanged(m_shader, input);
                }
            }

            template <class T>
            void CreateUvTextureReader(const TexturedShaderInput<T>& input)
            {
                const UvTextureInputs& tex = input.texture;
                // The coordinate source first, so that stReader precedes the first reader.
                const UsdShadeOutput coordinates = m_coordinateSource ? *m_coordinateSource : GetStReaderOutput();
                // The reader is named after its input, as in "diffuseColorTexture", so two inputs
                // with the same image still get separate readers with their own scale, bias and
                // wrap.
                UsdShadeShader reader = DefineShader(input.name.GetString() + "Texture", "UsdUVTexture");
                // The table keeps the file as a plain string, while the attribute is of type Asset
                // and needs an SdfAssetPath. It is written without comparison to the default.
                reader.CreateInput(tex.file.name, tex.file.valueType).Set(SdfAssetPath(tex.file.value));
                reader.CreateInput(tex.st.name, tex.st.valueType).ConnectToSource(coordinates);
                WriteInputIfChanged(reader, tex.wrapS);
                WriteInputIfChanged(reader, tex.wrapT);
                WriteInputIfChanged(reader, tex.fallback);
                WriteInputIfChanged(reader, tex.scale);
                WriteInputIfChanged(reader, tex.bias);
                WriteInputIfChanged(reader, tex.sourceColorSpace);

                // Without a channel, colour-like inputs read all three channels
                // and scalars the first.
                std::string channel = tex.outputChannel;
                if (channel.empty())
                {
                    // The choice follows the C++ type behind the value type: diffuseColor and
                    // normal both hold GfVec3f and read "rgb", while roughness holds a float and
                    // reads "r".
                    channel = input.valueType.GetType() == typeid(GfVec3f) ? "rgb" : "r";
                }
                // The output takes the input's own value type, so both ends of the connection
                // agree.
                UsdShadeOutput output = reader.CreateOutput(TfToken(channel), input.valueType);
                m_shader.CreateInput(input.name, input.valueType).ConnectToSource(output);
            }

            PreviewSurfaceInputTable& m_table;
            // UsdStagePtr is a weak pointer, so the caller has to keep the stage alive during the
            // write.
            UsdStagePtr m_stage;
            SdfPath m_materialPath;
            UsdShadeMaterial m_material;
            UsdShadeShader m_shader;
            // Stays empty when no transform node was made, and readers then fall back on stReader.
            std::optional<UsdShadeOutput> m_coordinateSource;
            std::optional<UsdShadeOutput> m_stReaderOutput;
        };
    } // namespace

    void CreatePreviewSurfaceShader(PreviewSurfaceInputTable& table, const UsdShadeMaterial& material)
    {
        // The writer lives for this one call, so its cached outputs cannot leak into another
        // material.
        PreviewSurfaceWriter(table, material).Write();
    }
} // namespace UsdImport
