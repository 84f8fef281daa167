/*
 * Maps each preference getter and setter to one read or write of a settings registry key, with
 * nothing cached between calls. Getters go through ReadBool or ReadFloat, which complete the short
 * name to a full key and fall back to the default given at the call; setters go through Write or
 * WriteFloat. A getter and its setter each spell the name as their own literal, so the two must
 * stay identical or a written value is never read back.
 */
#include <VqToolsFramework/Viewport/ViewportSettings.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Settings/SettingsRegistry.h>

#include <cmath>
#include <limits>

namespace VqToolsFramework
{
    namespace
    {
        // The trailing slash is needed because PreferenceKey joins by plain concatenation, and the
        // names passed in start without one.
        constexpr const char* PreferencesRoot = "/Vantor/Preferences/Editor/";

        // A name may itself contain a slash: "Manipulator/ViewBaseScale" lands one level deeper
        // below the root than "IconsVisible" does.
        VQStd::string PreferenceKey(const char* name)
        {
            return VQStd::string(PreferencesRoot) + name;
        }

        bool ReadBool(const char* name, bool defaultValue)
        {
            bool value = defaultValue;
            // The null test must stay first: || stops there, so Get is never called through a
            // missing registry.
            if (auto* registry = VQ::Interface<VQ::SettingsRegistryInterface>::Get(); !registry || !registry->Get(value, PreferenceKey(name)))
            {
                // Answers the default itself and not the local, so it does not matter what a
                // failed Get left in it.
                return defaultValue;
            }
            return value;
        }

        // Floats are stored as JSON numbers, read and written as doubles.
        float ReadFloat(const char* name, float defaultValue)
        {
            // A double because WriteFloat stores one; the type asked for here has to match the
            // type written there.
            double value = defaultValue;
            if (auto* registry = VQ::Interface<VQ::SettingsRegistryInterface>::Get(); !registry || !registry->Get(value, PreferenceKey(name)))
            {
                return defaultValue;
            }
            // A number past the float range has no float to become (the conversion is undefined); the settings
            // file is the user's to edit, so such a number counts as unreadable.
            if (!(std::fabs(value) <= static_cast<double>(std::numeric_limits<float>::max())))
            {
                // The test is a negated <= so that not-a-number ends up here too, since every
                // comparison with it is false. 1e39 also ends up here, as the largest float is
                // about 3.4e38, while 1e38 passes.
                return defaultValue;
            }
            return static_cast<float>(value);
        }

        // The argument's type becomes the stored type, so it must be the one the matching reader
        // asks for: bool for ReadBool, double for ReadFloat. A float setter therefore calls
        // WriteFloat and not this directly.
        template<class Stored>
        void Write(const char* name, Stored value)
        {
            if (auto* registry = VQ::Interface<VQ::SettingsRegistryInterface>::Get())
            {
                registry->Set(PreferenceKey(name), value);
            }
        }

        // JSON has no form for an infinity or not-a-number: one in the registry makes every save of the preferences
        // fail, and it would read back as the default anyway. The preference keeps the value it has.
        void WriteFloat(const char* name, float value)
        {
            if (!std::isfinite(value))
            {
                VQ_Warning("ViewportSettings", false, "The preference %s was given no finite number and keeps its value.", name);
                return;
            }
            // Widening to double is exact, so 0.28f written here narrows back to the very same
            // 0.28f in ReadFloat.
            Write(name, static_cast<double>(value));
        }
    } // namespace

    bool FlipManipulatorAxesTowardsView()
    {
        return ReadBool("Manipulator/FlipManipulatorAxesTowardsView", true);
    }

    void SetFlipManipulatorAxesTowardsView(bool value)
    {
        Write("Manipulator/FlipManipulatorAxesTowardsView", value);
    }

    float LinearManipulatorAxisLength()
    {
        // The default only stands in for a missing or unreadable number. Zero and negative numbers
        // are finite and come back as they are stored.
        return ReadFloat("Manipulator/LinearManipulatorAxisLength", 2.0f);
    }

    void SetLinearManipulatorAxisLength(float value)
    {
        WriteFloat("Manipulator/LinearManipulatorAxisLength", value);
    }

    float PlanarManipulatorAxisLength()
    {
        return ReadFloat("Manipulator/PlanarManipulatorAxisLength", 0.6f);
    }

    void SetPlanarManipulatorAxisLength(float value)
    {
        WriteFloat("Manipulator/PlanarManipulatorAxisLength", value);
    }

    float SurfaceManipulatorRadius()
    {
        return ReadFloat("Manipulator/SurfaceManipulatorRadius", 0.1f);
    }

    void SetSurfaceManipulatorRadius(float value)
    {
        WriteFloat("Manipulator/SurfaceManipulatorRadius", value);
    }

    float SurfaceManipulatorOpacity()
    {
        // No clamping happens on the way in or out: a stored 1.5 is answered as 1.5.
        return ReadFloat("Manipulator/SurfaceManipulatorOpacity", 0.75f);
    }

    void SetSurfaceManipulatorOpacity(float value)
    {
        WriteFloat("Manipulator/SurfaceManipulatorOpacity", value);
    }

    float LinearManipulatorConeLength()
    {
        return ReadFloat("Manipulator/LinearManipulatorConeLength", 0.28f);
    }

    void SetLinearManipulatorConeLength(float value)
    {
        WriteFloat("Manipulator/LinearManipulatorConeLength", value);
    }

    float LinearManipulatorConeRadius()
    {
        return ReadFloat("Manipulator/LinearManipulatorConeRadius", 0.1f);
    }

    void SetLinearManipulatorConeRadius(float value)
    {
        WriteFloat("Manipulator/LinearManipulatorConeRadius", value);
    }

    float ScaleManipulatorBoxHalfExtent()
    {
        return ReadFloat("Manipulator/ScaleManipulatorBoxHalfExtent", 0.1f);
    }

    void SetScaleManipulatorBoxHalfExtent(float value)
    {
        WriteFloat("Manipulator/ScaleManipulatorBoxHalfExtent", value);
    }

    float RotationManipulatorRadius()
    {
        return ReadFloat("Manipulator/RotationManipulatorRadius", 2.0f);
    }

    void SetRotationManipulatorRadius(float value)
    {
        WriteFloat("Manipulator/RotationManipulatorRadius", value);
    }

    float ManipulatorViewBaseScale()
    {
        // The key's last part is shorter than the function's name, so look for "ViewBaseScale"
        // when tracing this preference in a settings file.
        return ReadFloat("Manipulator/ViewBaseScale", 1.0f);
    }

    void SetManipulatorViewBaseScale(float value)
    {
        WriteFloat("Manipulator/ViewBaseScale", value);
    }

    bool IconsVisible()
    {
        return ReadBool("IconsVisible", false);
    }

    void SetIconsVisible(bool value)
    {
        Write("IconsVisible", value);
    }

    bool HelpersVisible()
    {
        return ReadBool("HelpersVisible", false);
    }

    void SetHelpersVisible(bool value)
    {
        Write("HelpersVisible", value);
    }

    bool OnlyShowHelpersForSelectedEntities()
    {
        // True while nothing is stored, unlike HelpersVisible, whose default is false.
        return ReadBool("OnlyShowHelpersForSelectedEntities", true);
    }

    void SetOnlyShowHelpersForSelectedEntities(bool value)
    {
        Write("OnlyShowHelpersForSelectedEntities", value);
    }

    bool ComponentSwitcherEnabled()
    {
        return ReadBool("ComponentSwitcherEnabled", true);
    }

    bool PrefabEditModeEffectEnabled()
    {
        return ReadBool("PrefabEditModeEffectEnabled", false);
    }

    void SetPrefabEditModeEffectEnabled(bool value)
    {
        Write("PrefabEditModeEffectEnabled", value);
    }
} // namespace VqToolsFramework
