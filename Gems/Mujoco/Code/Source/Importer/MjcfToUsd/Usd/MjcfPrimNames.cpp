/*
 * Turns MJCF names into prim paths and prim names that do not collide. UniquePrimPaths looks only
 * at the stage, while ElementPrimNames also keeps a set of taken names, so it refuses a name whose
 * path would be free under another parent. Its naming methods store their result under the MJCF
 * name and Of reads it back, so an element has to be named before references to it are resolved. A
 * returned path counts as occupied only once a prim stands there, so define that prim before
 * asking for the next path.
 */
#include <Importer/MjcfToUsd/Usd/MjcfPrimNames.h>

#include <Importer/MjcfToUsd/Usd/MjcfUsdPrim.h>
#include <Importer/MjcfToUsd/Common/MjcfUtf8.h>
#include <Importer/MjcfToUsd/Common/MjcfUtils.h>

#include <pxr/base/tf/token.h>
#include <pxr/base/vt/value.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/stage.h>

#include <cstdio>

namespace mujoco
{
    std::string encodeNonAsciiCharacter(const std::string& text, std::size_t at, std::size_t& length)
    {
        char32_t code = 0;
        const std::size_t count = utf8SequenceLength(text, at, code);
        // Set before the early return: where no multi-byte sequence starts, one byte is consumed,
        // so a scan that advances by length still moves on.
        length = 1;
        if (count < 2)
        {
            return "_";
        }
        length = count;
        char digits[16];
        // U+00E9 gives "_u00E9" and U+1F600 gives "_u1F600", as four is only the least width. Even
        // eight digits need 11 bytes with the terminator, so the buffer holds any code.
        std::snprintf(digits, sizeof(digits), "_u%04X", static_cast<unsigned>(code));
        return digits;
    }

    pxr::SdfPath UniquePrimPaths::Make(const pxr::UsdStageRefPtr& stage, const pxr::SdfPath& path)
    {
        if (!stage->GetPrimAtPath(path).IsValid())
        {
            return path;
        }
        const std::string name = path.GetName();
        int& last = m_lastNumber[path];
        // Starts at the last number given, not one past it, so a path that was handed out but
        // never defined is offered again. With prims defined each time, repeated requests for /a
        // give /a, /a_1, /a_2.
        int n = last > 1 ? last : 1;
        pxr::SdfPath candidate = path.ReplaceName(pxr::TfToken(name + "_" + std::to_string(n)));
        while (stage->GetPrimAtPath(candidate).IsValid())
        {
            candidate = path.ReplaceName(pxr::TfToken(name + "_" + std::to_string(++n)));
        }
        last = n;
        return candidate;
    }

    pxr::SdfPath elementPrimPath(UniquePrimPaths& paths, const pxr::UsdStageRefPtr& stage, const std::string& parentPath,
                                 const std::string& mjcfName, const std::string& suffix)
    {
        // The suffix joins the name before numbering, so a second "a" with "_vis" becomes a_vis_1,
        // where MakeSuffixed would give a_1_vis.
        return paths.Make(stage, pxr::SdfPath(parentPath + "/" + makeValidUsdName(mjcfName) + suffix));
    }

    pxr::SdfPath ElementPrimNames::Make(UniquePrimPaths& paths, const pxr::UsdStageRefPtr& stage, const std::string& parentPath,
                                        const std::string& mjcfName)
    {
        const std::string base = makeValidUsdName(mjcfName);
        pxr::SdfPath path = paths.Make(stage, pxr::SdfPath(parentPath + "/" + base));
        // The number goes on from the last one given, as every lower one stays taken.
        int& last = m_lastNumber[base];
        // The insert both tests and claims the name. If "j_1" is held under another parent, the
        // stage may call this path free, yet the insert fails and "j_1_1" is tried next.
        while (!m_taken.insert(path.GetName()).second)
        {
            path = paths.Make(stage, pxr::SdfPath(parentPath + "/" + base + "_" + std::to_string(++last)));
        }
        Remember(mjcfName, path.GetName());
        return path;
    }

    pxr::SdfPath ElementPrimNames::MakeSuffixed(const pxr::UsdStageRefPtr& stage, const std::string& parentPath, const std::string& mjcfName,
                                                const std::string& validName, const std::string& suffix)
    {
        const auto pathOf = [&parentPath, &suffix](const std::string& name) { return pxr::SdfPath(parentPath + "/" + name + suffix); };
        std::string name = validName;
        // The number goes on from the last one given, as every lower one stays taken.
        int& last = m_lastNumber[validName];
        // The set holds names without their suffix, the path test uses the full one. With "g"
        // taken and suffix "_col", the name becomes "g_1" and the prim g_1_col.
        while (m_taken.count(name) != 0 || stage->GetPrimAtPath(pathOf(name)).IsValid())
        {
            name = validName + "_" + std::to_string(++last);
        }
        m_taken.insert(name);
        Remember(mjcfName, name);
        return pathOf(name);
    }

    std::string ElementPrimNames::Claim(const std::string& mjcfName)
    {
        const std::string base = makeValidUsdName(mjcfName);
        std::string name = base;
        int& last = m_lastNumber[base];
        // No stage is consulted here, so the result is unique only among the names this object has
        // given out.
        while (!m_taken.insert(name).second)
        {
            name = base + "_" + std::to_string(++last);
        }
        Remember(mjcfName, name);
        return name;
    }

    void ElementPrimNames::Remember(const std::string& mjcfName, const std::string& primName)
    {
        // An unnamed element still holds its prim name in m_taken; it just cannot be looked up.
        if (!mjcfName.empty())
        {
            // MuJoCo refuses two elements of a kind with one name; were there two, the first keeps it.
            m_primNames.emplace(mjcfName, primName);
        }
    }

    std::string ElementPrimNames::Of(const std::string& mjcfName) const
    {
        if (mjcfName.empty())
        {
            return mjcfName;
        }
        const auto found = m_primNames.find(mjcfName);
        return found == m_primNames.end() ? makeValidUsdName(mjcfName) : found->second;
    }

    void keepMjcfName(const pxr::UsdPrim& prim, const std::string& mjcfName)
    {
        if (prim.IsValid() && prim.GetName().GetString() != mjcfName)
        {
            // A model saved in another encoding hands its names over as bytes;
            // the stage's text is UTF-8, and what a viewer shows must read.
            prim.SetMetadata(pxr::TfToken("displayName"), pxr::VtValue(validUtf8FileName(mjcfName)));
        }
    }
} // namespace mujoco
