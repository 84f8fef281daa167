#pragma once
// A Lua context bound to a behavior context that knows the script classes of
// material functors, with the material shaders those scripts reach: one
// shader over four options, three of them claimed by the material, in a
// material type's general collection (copied, as a runtime material does).
// Scripts run for real; what they report arrives through the recording trace
// and, for faults of the Lua code itself, the context's error hook.

#include <Tests/RPI/MaterialProductSetup.h>
#include <Tests/RPI/ShaderAssetTestFixture.h>

#include <Lumora/RPI.Public/Material/LuaMaterialFunctorRenderStates.h>
#include <Lumora/RPI.Public/Material/LuaMaterialFunctorShaderItem.h>
#include <Lumora/RPI.Public/Material/LuaScriptUtilities.h>
#include <Lumora/RPI.Reflect/Material/MaterialFunctor.h>
#include <Lumora/RPI.Reflect/Material/MaterialTypeAsset.h>
#include <Lumora/RPI.Reflect/Material/MaterialTypeAssetCreator.h>

#include <VqCore/Math/MathReflection.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Script/ScriptDataContext.h>

#include <string>
#include <type_traits>
#include <vector>

namespace RpiTest
{
    class LuaFunctorTest : public ShaderAssetTest
    {
    protected:
        void SetUp() override
        {
            ShaderAssetTest::SetUp();
            VQ::SerializeContext& context = Context();
            ReflectMaterialTypeProduct(&context);
            m_script = std::make_unique<VQ::ScriptContext>();
            m_script->SetErrorHook([this](VQ::ScriptContext*, VQ::ScriptContext::ErrorType, const char* message) { m_scriptErrors.emplace_back(message); });
            m_trace.Clear();
        }
        void TearDown() override
        {
            m_script.reset();
            m_shaders = ShaderCollection();
            m_materialType.Reset();
            ShaderAssetTest::TearDown();
        }

        //! Binds the script context once everything the test needs is reflected.
        void Bind()
        {
            VQ::MathReflect(&m_behavior);
            m_script->BindTo(&m_behavior);
        }

        //! The shaders of a material type whose general collection holds `count` copies of the
        //! option shader (tags "shader0", "shader1", ...); "o_free" is the one option the material does not own.
        ShaderCollection& Shaders(uint32_t count = 1)
        {
            const VQ::Data::Asset<ShaderAsset> shader = Shader(Layout({ Bool("o_owned", 0, 0), Range("o_level", 1, 1, 0, 7),
                Enum("o_mode", 4, 2, { "Low", "Mid", "High" }), Bool("o_free", 6, 3) }));
            MaterialTypeAssetCreator creator;
            creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0));
            for (uint32_t index = 0; index < count; ++index)
            {
                creator.AddShader(shader, {}, VQ::Name(("shader" + std::to_string(index)).c_str()));
            }
            for (const char* owned : { "o_owned", "o_level", "o_mode" })
            {
                creator.ClaimShaderOptionOwnership(VQ::Name(owned));
            }
            EXPECT_TRUE(creator.End(m_materialType));
            m_shaders = m_materialType->GetGeneralShaderCollection();
            m_trace.Clear();
            return m_shaders;
        }

        //! Runs the chunk; false, with the script's own error in m_scriptErrors, when it fails.
        bool Run(const std::string& chunk)
        {
            return m_script->Execute(chunk.c_str(), "test chunk", chunk.size());
        }

        //! Calls the script's global function with the native object itself as its one argument.
        template<class T>
        bool CallWith(const char* function, T& object)
        {
            VQ::ScriptDataContext dc;
            bool called = false;
            if (m_script->Call(function, dc))
            {
                dc.PushArg(&object);
                called = dc.CallExecute();
            }
            dc.Reset();
            return called;
        }

        //! The global's value; T's default, and a failed test, when it is missing or of another type.
        //! Objects of reflected classes are read as copies.
        template<class T>
        T Global(const char* name)
        {
            T value{};
            VQ::ScriptDataContext dc;
            bool found = m_script->FindGlobal(name, dc);
            if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, const char*>)
            {
                found = found && dc.ReadValue(0, value);
            }
            else
            {
                T* object = nullptr;
                found = found && dc.ReadValue(0, object) && object;
                if (found)
                {
                    value = *object;
                }
            }
            dc.Reset();
            EXPECT_TRUE(found) << name;
            return value;
        }

        //! Whether the global is nil (or absent).
        bool IsNil(const char* name)
        {
            VQ::ScriptDataContext dc;
            const bool nil = !m_script->FindGlobal(name, dc) || dc.IsNil(0);
            dc.Reset();
            return nil;
        }

        //! The first script fault, for failure messages.
        std::string FirstScriptError() const { return m_scriptErrors.empty() ? "(no script error)" : m_scriptErrors.front(); }

        VQ::BehaviorContext m_behavior;
        std::unique_ptr<VQ::ScriptContext> m_script;
        std::vector<std::string> m_scriptErrors;
        VQ::Data::Asset<MaterialTypeAsset> m_materialType;
        ShaderCollection m_shaders;
    };
} // namespace RpiTest
