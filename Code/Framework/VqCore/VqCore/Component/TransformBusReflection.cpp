/*
 * Exposes transforms to script: scripts can call the transform request bus, handle its
 * notifications, and build and edit TransformConfig values. ReflectTransformScriptBindings is the
 * entry point and passes a BehaviorContext to three helpers, one each for the notification bus,
 * the request bus and the config class. The small free functions before them serve as the config's
 * script constructor, methods and property accessors, each taking the object as its first
 * argument. Separately, ReflectTransformConfigEnums works on a SerializeContext and adds or
 * removes two enumerations, depending on what that context already holds and whether it is
 * removing reflection.
 */
#include <VqCore/Component/BehaviorTransformNotificationBusHandler.h>
#include <VqCore/Component/TransformBus.h>
#include <VqCore/Component/TransformConfigReflection.h>

#include <VqCore/Math/Crc.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/RTTI/BehaviorEBusBuilder.h>
#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Script/ScriptDataContext.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ
{
    namespace
    {
        namespace Attr = Script::Attributes;
        using Mode = TransformConfig::ParentActivationTransformMode;

        // The attribute by which script tools group a transform's members; its id is also its value.
        constexpr u32 PositionGroup = 0x462CE4F5; // Crc32 of "Position"
        constexpr u32 RotationGroup = 0x297C98F1; // Crc32 of "Rotation"
        constexpr u32 ScaleGroup = 0xEC462584; // Crc32 of "Scale"

        // self points at storage with no object in it yet, so each branch builds one with
        // placement new instead of assigning. The function returns nothing that could report a
        // failure, so every path has to construct exactly one TransformConfig before it leaves.
        void TransformConfigScriptConstructor(TransformConfig* self, ScriptDataContext& dc)
        {
            const int count = dc.GetNumArguments();
            if (count == 0)
            {
                ::new (static_cast<void*>(self)) TransformConfig();
                return;
            }
            // Filled by ReadArg and dereferenced only when that read succeeds. The count is tested
            // first so that a longer call is not taken for the one-argument form: two transforms
            // give a count of 2, ReadArg is skipped, and control goes on to the error.
            const Transform* transform = nullptr;
            if (count == 1 && dc.ReadArg(0, transform))
            {
                ::new (static_cast<void*>(self)) TransformConfig(*transform);
                return;
            }
            // Reached with more than one argument, or with a single one that does not read as a
            // Transform. Reporting needs a script context, but the default construction after it
            // runs with or without one.
            if (ScriptContext* context = dc.GetScriptContext())
            {
                context->Error(ScriptContext::ErrorType::Error, true,
                    "Invalid constructor call. Valid overrides are: TransformConfig(), TransfomConfig(Transform)");
            }
            ::new (static_cast<void*>(self)) TransformConfig();
        }

        // Gives both fields the same value, which fits an entity without a parent, where local and
        // world space coincide. The parent id, the activation mode and the static flag keep their
        // values.
        void SetTransform(TransformConfig* self, const Transform& transform)
        {
            self->m_localTransform = transform;
            self->m_worldTransform = transform;
        }
        // Stores the pair as given and does not compare one with the other, so it is up to the
        // caller to pass two transforms that agree for the intended parent.
        void SetLocalAndWorldTransform(TransformConfig* self, const Transform& local, const Transform& world)
        {
            self->m_localTransform = local;
            self->m_worldTransform = world;
        }

        // The getters return copies. Changing a transform that script fetched from worldTransform
        // leaves the config as it was until the whole value is assigned back through the property.
        Transform GetWorld(const TransformConfig* self) { return self->m_worldTransform; }
        // Neither this nor SetLocal recomputes the other field. Script that wants the two to stay
        // in step has to assign both properties.
        void SetWorld(TransformConfig* self, const Transform& value) { self->m_worldTransform = value; }
        Transform GetLocal(const TransformConfig* self) { return self->m_localTransform; }
        void SetLocal(TransformConfig* self, const Transform& value) { self->m_localTransform = value; }
        EntityId GetParentId(const TransformConfig* self) { return self->m_parentId; }
        void SetParentId(TransformConfig* self, const EntityId& value) { self->m_parentId = value; }
        // The mode crosses to script as a plain number, like the enum constants ReflectConfig puts
        // on the class, so script can compare the property with those constants or assign one of
        // them.
        u32 GetMode(const TransformConfig* self) { return static_cast<u32>(self->m_parentActivationTransformMode); }
        void SetMode(TransformConfig* self, u32 value) { self->m_parentActivationTransformMode = static_cast<Mode>(value); }
        bool GetIsStatic(const TransformConfig* self) { return self->m_isStatic; }
        void SetIsStatic(TransformConfig* self, bool value) { self->m_isStatic = value; }

        void ReflectNotificationBus(BehaviorContext& behavior)
        {
            // Script gets a handler type and no callable events here, so this registration is for
            // receiving notifications rather than sending them.
            behavior.EBus<TransformNotificationBus>("TransformNotificationBus")->Handler<BehaviorTransformNotificationBusHandler>();
        }

        void ReflectRequestBus(BehaviorContext& behavior)
        {
            using T = TransformInterface;
            // Position in the chain carries meaning: an attribute describes the entry just before
            // it, so moving an event without its attributes would attach them to a neighbour. Each
            // virtual property names its getter and setter by their event strings, so renaming an
            // event means changing the property too. All three properties work in local space, and
            // Rotation goes through the quaternion pair, not GetLocalRotation.
            behavior.EBus<TransformBus>("TransformBus")
                ->Attribute(Attr::Scope, Attr::ScopeFlags::Common)
                ->Attribute(Attr::Module, static_cast<const char*>("components"))
                ->Event("GetLocalTM", &T::GetLocalTM)
                ->Event("GetWorldTM", &T::GetWorldTM)
                ->Event("GetParentId", &T::GetParentId)
                ->Event("GetLocalAndWorld", &T::GetLocalAndWorld)
                ->Attribute(Attr::ExcludeFrom, Attr::ExcludeFlags::ListAndDocumentation)
                ->Event("SetLocalTM", &T::SetLocalTM)
                ->Event("SetWorldTM", &T::SetWorldTM)
                ->Event("SetParent", &T::SetParent)
                ->Event("SetParentRelative", &T::SetParentRelative)
                ->Event("SetWorldTranslation", &T::SetWorldTranslation)
                ->Event("SetLocalTranslation", &T::SetLocalTranslation)
                ->Event("GetWorldTranslation", &T::GetWorldTranslation)
                ->Event("GetLocalTranslation", &T::GetLocalTranslation)
                ->Attribute(Crc32(PositionGroup), Crc32(PositionGroup))
                ->VirtualProperty("Position", "GetLocalTranslation", "SetLocalTranslation")
                ->Event("MoveEntity", &T::MoveEntity)
                ->Event("SetWorldX", &T::SetWorldX)
                ->Event("SetWorldY", &T::SetWorldY)
                ->Event("SetWorldZ", &T::SetWorldZ)
                ->Event("GetWorldX", &T::GetWorldX)
                ->Event("GetWorldY", &T::GetWorldY)
                ->Event("GetWorldZ", &T::GetWorldZ)
                ->Event("SetLocalX", &T::SetLocalX)
                ->Event("SetLocalY", &T::SetLocalY)
                ->Event("SetLocalZ", &T::SetLocalZ)
                ->Event("GetLocalX", &T::GetLocalX)
                ->Event("GetLocalY", &T::GetLocalY)
                ->Event("GetLocalZ", &T::GetLocalZ)
                ->Event("SetWorldRotation", &T::SetWorldRotation)
                ->Event("SetWorldRotationQuaternion", &T::SetWorldRotationQuaternion)
                ->Event("GetWorldRotation", &T::GetWorldRotation)
                ->Event("GetWorldRotationQuaternion", &T::GetWorldRotationQuaternion)
                ->Event("SetLocalRotation", &T::SetLocalRotation)
                ->Event("SetLocalRotationQuaternion", &T::SetLocalRotationQuaternion)
                ->Event("RotateAroundLocalX", &T::RotateAroundLocalX)
                ->Event("RotateAroundLocalY", &T::RotateAroundLocalY)
                ->Event("RotateAroundLocalZ", &T::RotateAroundLocalZ)
                ->Event("GetLocalRotation", &T::GetLocalRotation)
                ->Event("GetLocalRotationQuaternion", &T::GetLocalRotationQuaternion)
                ->Attribute(Crc32(RotationGroup), Crc32(RotationGroup))
                ->VirtualProperty("Rotation", "GetLocalRotationQuaternion", "SetLocalRotationQuaternion")
                ->Event("GetLocalScale", &T::GetLocalScale)
                ->Attribute(Crc32(ScaleGroup), Crc32(ScaleGroup))
                ->Event("SetLocalUniformScale", &T::SetLocalUniformScale)
                ->Event("GetLocalUniformScale", &T::GetLocalUniformScale)
                ->VirtualProperty("Uniform Scale", "GetLocalUniformScale", "SetLocalUniformScale")
                ->Event("GetChildren", &T::GetChildren)
                ->Event("GetAllDescendants", &T::GetAllDescendants)
                ->Event("GetEntityAndAllDescendants", &T::GetEntityAndAllDescendants)
                ->Event("IsStaticTransform", &T::IsStaticTransform)
                ->Event("SetOnParentChangedBehavior", &T::SetOnParentChangedBehavior)
                ->Event("GetWorldUniformScale", &T::GetWorldUniformScale);
        }

        void ReflectConfig(BehaviorContext& behavior)
        {
            // The two declared constructors match the two argument forms that
            // TransformConfigScriptConstructor accepts, so a new form has to be added in both
            // places. SetTransform and SetLocalAndWorldTransform stay callable for existing
            // scripts but are marked deprecated and left out of listings; the worldTransform and
            // localTransform properties cover the same fields.
            behavior.Class<TransformConfig>("TransformConfig")
                ->Attribute(Attr::ConstructorOverride, &TransformConfigScriptConstructor)
                ->Enum<static_cast<int>(Mode::MaintainOriginalRelativeTransform)>("MaintainOriginalRelativeTransform")
                ->Attribute(Attr::ClassConstantValue, true)
                ->Enum<static_cast<int>(Mode::MaintainCurrentWorldTransform)>("MaintainCurrentWorldTransform")
                ->Attribute(Attr::ClassConstantValue, true)
                ->ConstructorWithClass<TransformConfig>()
                ->ConstructorWithClass<TransformConfig, const Transform&>()
                ->Method("SetTransform", &SetTransform)
                ->Attribute(Attr::Deprecated, true)
                ->Attribute(Attr::ExcludeFrom, Attr::ExcludeFlags::ListAndDocumentation)
                ->Method("SetLocalAndWorldTransform", &SetLocalAndWorldTransform)
                ->Attribute(Attr::Deprecated, true)
                ->Attribute(Attr::ExcludeFrom, Attr::ExcludeFlags::ListAndDocumentation)
                ->Property("worldTransform", &GetWorld, &SetWorld)
                ->Property("localTransform", &GetLocal, &SetLocal)
                ->Property("parentId", &GetParentId, &SetParentId)
                ->Property("parentActivationTransformMode", &GetMode, &SetMode)
                ->Property("isStatic", &GetIsStatic, &SetIsStatic);
        }
    } // namespace

    // Can be called with any kind of reflection context: a null one, or one that is not a
    // BehaviorContext, is ignored.
    void ReflectTransformScriptBindings(ReflectContext* context)
    {
        auto* behavior = context ? RttiCast<BehaviorContext>(context) : nullptr;
        if (!behavior)
        {
            return;
        }
        // From here the context is known to exist, which is why the helpers take a reference and
        // do not test it again.
        ReflectNotificationBus(*behavior);
        ReflectRequestBus(*behavior);
        ReflectConfig(*behavior);
    }

    namespace
    {
        // Makes reflecting the same enumeration repeatedly harmless. If two components reflect
        // into one context, the first call registers it and the second finds it and does nothing;
        // on removal the first call takes it out and the second finds nothing left to remove.
        template<class Enum>
        void ReflectEnumOnce(SerializeContext& context, const char* first, Enum firstValue, const char* second, Enum secondValue)
        {
            // Looked up by type id before the mode is considered, because adding and removing both
            // depend on the answer.
            const bool present = context.FindClassData(VqTypeInfo<Enum>::Uuid()) != nullptr;
            if (context.IsRemovingReflection())
            {
                if (present)
                {
                    // While the context is removing reflection, naming the type is enough to take
                    // it out, so no values are listed.
                    context.Enum<Enum>();
                }
                // Without this return, an enumeration that is already gone would pass the absence
                // test further down and reach the registering call in the middle of a removal.
                return;
            }
            if (!present)
            {
                context.Enum<Enum>()->Value(first, firstValue)->Value(second, secondValue);
            }
        }
    } // namespace

    void ReflectTransformConfigEnums(SerializeContext& context)
    {
        using Mode = TransformConfig::ParentActivationTransformMode;
        // The template argument is deduced from the two values, so both must belong to the same
        // enumeration; mixing two of them does not compile.
        ReflectEnumOnce(context, "MaintainOriginalRelativeTransform", Mode::MaintainOriginalRelativeTransform, "MaintainCurrentWorldTransform",
            Mode::MaintainCurrentWorldTransform);
        ReflectEnumOnce(context, "NoInterpolation", InterpolationMode::NoInterpolation, "LinearInterpolation", InterpolationMode::LinearInterpolation);
    }
} // namespace VQ

