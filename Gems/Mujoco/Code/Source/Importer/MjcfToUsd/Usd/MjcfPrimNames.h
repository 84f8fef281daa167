#pragma once
// Prim names for MJCF elements. A prim name is an ASCII identifier; an MJCF
// name is any text. Two elements whose names give the same prim name still get
// a prim each, and a prim whose name is not its element's MJCF name keeps that
// name, readable, as its display name.

#include <pxr/usd/sdf/path.h>
#include <pxr/usd/usd/common.h>
#include <pxr/usd/usd/prim.h>

#include <map>
#include <set>
#include <string>

namespace mujoco
{
    //! The text a character outside ASCII stands for in a prim name: "_u" and
    //! its code point in upper-case hexadecimal, at least four digits. Bytes
    //! that are not UTF-8 become "_". Sets length to the bytes it consumed.
    std::string encodeNonAsciiCharacter(const std::string& text, std::size_t at, std::size_t& length);

    //! getUniquePrimPath (MjcfUsdPrim.h) for the writers of one stage, which only ever add
    //! prims: for each path handed in it remembers the number it gave last, as
    //! every lower number stays taken, and goes on from there. Searched from 1
    //! every time, the prims of many elements whose names give one prim name
    //! cost time quadratic in their number (4096 geoms took half a minute).
    class UniquePrimPaths
    {
    public:
        pxr::SdfPath Make(const pxr::UsdStageRefPtr& stage, const pxr::SdfPath& path);

    private:
        std::map<pxr::SdfPath, int> m_lastNumber;
    };

    //! The first free path among path, path_1, path_2, ... (the free prim path
    //! of the stage), for an element prim of the MJCF name: a second element
    //! whose name gives the same prim name gets a prim of its own.
    pxr::SdfPath elementPrimPath(UniquePrimPaths& paths, const pxr::UsdStageRefPtr& stage, const std::string& parentPath,
                                 const std::string& mjcfName, const std::string& suffix = std::string());

    //! The prim names of one kind of element that other elements refer to by
    //! name (joints, bodies, sites, geoms; tendons by the name they carry). Actuators, tendons and equalities name
    //! the prim of the element they act on; the prim name alone must then tell
    //! it apart from every other element of the kind, wherever its prim stands,
    //! or the motor of joint "j-1" would drive joint "j_1".
    class ElementPrimNames
    {
    public:
        //! The free path below parentPath (as elementPrimPath gives it) whose
        //! name no other element of the kind holds; remembered for the MJCF name.
        pxr::SdfPath Make(UniquePrimPaths& paths, const pxr::UsdStageRefPtr& stage, const std::string& parentPath, const std::string& mjcfName);
        //! For a kind whose prim names end in a suffix that tells only the prim's
        //! role (geoms: "_vis", "_col"): parentPath/<name><suffix>, where <name>
        //! is validName numbered on while another element of the kind holds it
        //! or another prim stands at the path. <name> is what references carry
        //! and is remembered for the MJCF name; numbering before the suffix
        //! keeps one name per element whichever role its prim takes.
        pxr::SdfPath MakeSuffixed(const pxr::UsdStageRefPtr& stage, const std::string& parentPath, const std::string& mjcfName,
                                  const std::string& validName, const std::string& suffix);
        //! For a kind whose prims are not named after their elements (tendons):
        //! the valid USD name, numbered on while another element of the kind
        //! holds it; remembered for the MJCF name.
        std::string Claim(const std::string& mjcfName);
        //! The prim name the element of the MJCF name got. A name no element
        //! of the kind got a prim for keeps its valid USD name; an empty one stays empty.
        std::string Of(const std::string& mjcfName) const;

    private:
        void Remember(const std::string& mjcfName, const std::string& primName);

        std::map<std::string, std::string> m_primNames;
        std::set<std::string> m_taken;
        std::map<std::string, int> m_lastNumber;
    };

    //! Keeps the MJCF name as the prim's display name where the prim name
    //! differs from it; a prim named as its element writes nothing. Bytes of
    //! the name that are no UTF-8 are written as validUtf8FileName writes them.
    void keepMjcfName(const pxr::UsdPrim& prim, const std::string& mjcfName);
} // namespace mujoco
