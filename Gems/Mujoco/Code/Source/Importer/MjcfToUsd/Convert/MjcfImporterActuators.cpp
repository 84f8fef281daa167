/*
 * Writes a model's actuators, tendons and equalities to the stage as typeless prims carrying
 * custom attributes, and parts collision prims that must not touch. The first three share one
 * pattern: copy the element's attributes, replace the names of other elements by the names their
 * prims got, then add type codes. Collision filtering first groups geoms by the prim holding their
 * shape, judges pairs of groups, and passes the same groups on to addWorldFilters. All of it reads
 * the tables in m_conversion and looks collision prims up on the stage, so bodies, joints, sites
 * and geoms must have been converted before.
 */
#include <Importer/MjcfToUsd/MjcfImporter.h>

#include <Importer/MjcfToUsd/Common/MjcfAttributes.h>
#include <Importer/MjcfToUsd/Usd/MjcfUsdKeyValue.h>
#include <Importer/MjcfToUsd/Usd/MjcfUsdPrim.h>

#include <pxr/base/vt/types.h>
#include <pxr/base/vt/value.h>
#include <pxr/usd/sdf/valueTypeNames.h>
#include <pxr/usd/usd/relationship.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdPhysics/filteredPairsAPI.h>

#include <charconv>
#include <initializer_list>
#include <map>
#include <set>


namespace mujoco
{
    namespace
    {
        // No type name is given, so readers have to tell these prims by their path and attributes,
        // not by a schema.
        pxr::UsdPrim DefineTypeless(const pxr::UsdStageRefPtr& usdStage, const std::string& path)
        {
            return usdStage->DefinePrim(pxr::SdfPath(path));
        }

        void SetInt(const pxr::UsdPrim& prim, const char* name, std::int32_t value)
        {
            setCustomAttribute(prim, name, pxr::SdfValueTypeNames->Int, pxr::VtValue(static_cast<int>(value)));
        }

        void SetStrings(const pxr::UsdPrim& prim, const char* name, const pxr::VtStringArray& values)
        {
            setCustomAttribute(prim, name, pxr::SdfValueTypeNames->StringArray, pxr::VtValue(values));
        }

        // An attribute key whose value names another element, with the table that gives that
        // element's prim name. The table is held by reference, so a Reference must not outlive it;
        // here each one lasts only for the call it is built in.
        struct Reference
        {
            const char* key;
            const ElementPrimNames& names;
        };

        //! The attributes with each reference naming the prim its element got.
        MJCFAttributeMap Resolved(MJCFAttributeMap attributes, std::initializer_list<Reference> references)
        {
            // attributes is the function's own copy, so the model's record keeps the names as MJCF
            // gave them. A key the element does not have is passed over and not added, which lets
            // one list of references serve elements of different types.
            for (const Reference& reference : references)
            {
                const auto found = attributes.find(reference.key);
                if (found != attributes.end())
                {
                    found->second = reference.names.Of(found->second);
                }
            }
            return attributes;
        }

        void WriteFixedTendon(const pxr::UsdPrim& prim, const MJCFTendon& tendon, const ElementPrimNames& jointNames,
                              const ElementPrimNames& tendonNames)
        {
            // The two arrays run side by side: entry i of the coefficients belongs to the joint at
            // entry i of the names. Every term must add to both.
            pxr::VtStringArray names;
            pxr::VtFloatArray coefs;
            for (const MJCFTendonJoint& term : tendon.joints)
            {
                names.push_back(jointNames.Of(term.joint));
                coefs.push_back(term.coef);
            }
            SetStrings(prim, "names", names);
            // The stage format spells it so.
            setCustomAttribute(prim, "ceofs", pxr::SdfValueTypeNames->FloatArray, pxr::VtValue(coefs));
            SetInt(prim, "tendonType", TendonFixed);
            addKeyValueAttributes(prim, Resolved(tendon.attributes, { { "name", tendonNames } }));
        }

        //! The divisor as six decimals, which is how stages have always spelled
        //! it, unless six decimals lose it: a divisor below 5e-7 would read back
        //! as 0, a division by zero. Then the shortest text that reads back as
        //! the same number.
        std::string DivisorText(float divisor)
        {
            const std::string fixed = formatFixed(static_cast<double>(divisor));
            float readBack = 0.0f;
            // Reading the text back shows whether six decimals were enough. A divisor of 2 stays
            // "2.000000"; one third held as a float would read back from "0.333333" as another
            // number, so it takes the shortest exact text, "0.33333334".
            const std::from_chars_result read = std::from_chars(fixed.data(), fixed.data() + fixed.size(), readBack);
            if (read.ec == std::errc() && readBack == divisor)
            {
                return fixed;
            }
            // to_chars writes no terminating zero, so the string is built from the start and end
            // pointers. The shortest text of a float is far below 32 characters.
            char buffer[32];
            const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, divisor);
            return std::string(buffer, written.ptr);
        }

        void WriteSpatialTendon(const pxr::UsdPrim& prim, const MJCFTendon& tendon, const ElementPrimNames& siteNames,
                                const ElementPrimNames& geomNames, const ElementPrimNames& tendonNames)
        {
            // Three arrays run side by side with one entry per path step, so every case has to add
            // to names and attrs even when it has nothing to say. A path of site s1, divisor 2 and
            // site s2 gives names { s1's prim name, "", s2's prim name } and attrs { "",
            // "2.000000", "" }. The type at the same index tells a reader how to take the attrs
            // text.
            pxr::VtStringArray names;
            pxr::VtIntArray types;
            pxr::VtStringArray attrs;
            for (const MJCFTendonPathElement& step : tendon.path)
            {
                types.push_back(step.type);
                switch (step.type)
                {
                case TendonPathGeom:
                    names.push_back(geomNames.Of(step.geom));
                    attrs.push_back(step.sidesite);
                    break;
                case TendonPathSite:
                    names.push_back(siteNames.Of(step.site));
                    attrs.push_back(std::string());
                    break;
                default:
                    // Steps that are neither geom nor site name no element; they carry their
                    // divisor as text because attrs is an array of strings.
                    names.push_back(std::string());
                    attrs.push_back(DivisorText(step.divisor));
                    break;
                }
            }
            SetStrings(prim, "names", names);
            setCustomAttribute(prim, "types", pxr::SdfValueTypeNames->IntArray, pxr::VtValue(types));
            SetStrings(prim, "attrs", attrs);
            SetInt(prim, "tendonType", TendonSpatial);
            addKeyValueAttributes(prim, Resolved(tendon.attributes, { { "name", tendonNames } }));
        }
        //! The collision prim at the path, which carries its body's filters;
        //! invalid for a geom that got no collision prim, which has none to carry.
        pxr::UsdPrim FilterCarrier(const pxr::UsdStageRefPtr& usdStage, const std::string& path)
        {
            return path.empty() ? pxr::UsdPrim() : usdStage->GetPrimAtPath(pxr::SdfPath(path));
        }
    } // namespace

    void MJCFImporter::addActuators(const pxr::UsdStageRefPtr& usdStage)
    {
        if (model().actuators.empty())
        {
            return;
        }
        // The parent prim is defined only once there is something to put under it, so a model
        // without actuators leaves no empty "/actuators" on the stage. Tendons and equalities
        // follow the same rule.
        DefineTypeless(usdStage, "/actuators");
        for (std::size_t n = 0; n < model().actuators.size(); ++n)
        {
            // The prim's number is the actuator's place in the model's list, so the order of that
            // list fixes the paths.
            const pxr::UsdPrim prim = DefineTypeless(usdStage, "/actuators/actuator_" + std::to_string(n));
            addKeyValueAttributes(prim, Resolved(model().actuators[n]->attributes, { { "joint", m_conversion.jointNames },
                                                                                     { "body", m_conversion.bodyNames },
                                                                                     { "site", m_conversion.siteNames },
                                                                                     { "tendon", m_conversion.tendonNames } }));
            SetInt(prim, "actuatorType", model().actuators[n]->type);
            // One-based, while the prim names count from 0.
            SetInt(prim, "actuatorIdx", static_cast<std::int32_t>(n + 1));
        }
    }

    void MJCFImporter::addTendons(const pxr::UsdStageRefPtr& usdStage)
    {
        if (model().tendons.empty())
        {
            return;
        }
        DefineTypeless(usdStage, "/tendons");
        // Each kind counts for itself: a fixed, a spatial and another fixed tendon become fixed_0,
        // spatial_0 and fixed_1.
        std::size_t fixedCount = 0;
        std::size_t spatialCount = 0;
        for (const auto& tendon : model().tendons)
        {
            if (tendon->type == TendonFixed)
            {
                // The number is taken before the joints are looked at, so a tendon without joints
                // still gets a bare prim and the later tendons keep their places. Spatial tendons
                // without a path are treated alike.
                const pxr::UsdPrim prim = DefineTypeless(usdStage, "/tendons/fixed_" + std::to_string(fixedCount++));
                if (!tendon->joints.empty())
                {
                    WriteFixedTendon(prim, *tendon, m_conversion.jointNames, m_conversion.tendonNames);
                }
            }
            else if (tendon->type == TendonSpatial)
            {
                const pxr::UsdPrim prim = DefineTypeless(usdStage, "/tendons/spatial_" + std::to_string(spatialCount++));
                if (!tendon->path.empty())
                {
                    WriteSpatialTendon(prim, *tendon, m_conversion.siteNames, m_conversion.geomNames, m_conversion.tendonNames);
                }
            }
        }
    }

    void MJCFImporter::addEqualities(const pxr::UsdStageRefPtr& usdStage)
    {
        if (model().equalities.empty())
        {
            return;
        }
        DefineTypeless(usdStage, "/equalities");
        for (std::size_t n = 0; n < model().equalities.size(); ++n)
        {
            const pxr::UsdPrim prim = DefineTypeless(usdStage, "/equalities/equality_" + std::to_string(n));
            // One list covers the references of every equality type; the keys a given equality
            // lacks are skipped by Resolved.
            addKeyValueAttributes(prim, Resolved(model().equalities[n]->attributes, { { "body1", m_conversion.bodyNames },
                                                                                      { "body2", m_conversion.bodyNames },
                                                                                      { "joint1", m_conversion.jointNames },
                                                                                      { "joint2", m_conversion.jointNames },
                                                                                      { "tendon1", m_conversion.tendonNames },
                                                                                      { "tendon2", m_conversion.tendonNames } }));
            SetInt(prim, "equalityType", model().equalities[n]->type);
        }
    }

    void MJCFImporter::addCollisionFilters(const pxr::UsdStageRefPtr& usdStage)
    {
        // Geoms without a collision prim get an empty path. They all fall into one group under
        // that path, which the loops below leave out both as carrier and as target.
        const auto primPathOf = [this](const std::string& geomName) {
            const auto found = m_conversion.collisionPrimPaths.find(geomName);
            return found == m_conversion.collisionPrimPaths.end() ? std::string() : found->second;
        };
        // The filter stands on the prim that holds a geom's shape, and all the
        // geoms of one body share the body's prim. One body therefore filters
        // another only when none of its geoms may touch any of the other's:
        // parting the two prims for one pair of geoms that must not touch would
        // also part the pairs that must. Geoms of one body never touch each
        // other, so a prim does not filter itself.
        const std::size_t count = m_indexes.collisionNodes.size();
        // paths and members share one index, the group number. members holds indices into the
        // collision table, which addWorldFilters uses again on m_indexes.collisionGeoms, so that
        // table has to run in the same order as collisionNodes.
        std::vector<std::string> paths;
        std::vector<std::vector<std::int32_t>> members;
        std::map<std::string, std::size_t> groupOfPath;
        for (std::size_t i = 0; i < count; ++i)
        {
            const std::string path = primPathOf(m_indexes.collisionNodes[i].geomName);
            // paths.size() is the number the new group will have, because the path is pushed only
            // after this. Geoms on prims A, B, A give paths { A, B } and members { { 0, 2 }, { 1 }
            // }.
            const auto [known, added] = groupOfPath.try_emplace(path, paths.size());
            if (added)
            {
                paths.push_back(path);
                members.emplace_back();
            }
            members[known->second].push_back(static_cast<std::int32_t>(i));
        }
        // The body of each prim: the welds part bodies whatever their masks say,
        // and only a pair brings two geoms of such bodies together again.
        std::map<std::string, const MJCFBody*> bodyOfPath;
        // Only the bodies are wanted here, so weld goes unread. A prim whose body does not appear
        // in the welds table gets no entry, and bodyOf then gives null for it.
        for (const auto& [body, weld] : m_conversion.welds)
        {
            for (const auto& geom : body->geoms)
            {
                if (const auto found = m_conversion.collisionPrimPaths.find(geom->name); found != m_conversion.collisionPrimPaths.end())
                {
                    // emplace keeps the first body found for a prim, so further geoms on the same
                    // prim change nothing.
                    bodyOfPath.emplace(found->second, body);
                }
            }
        }
        const auto bodyOf = [&](const std::string& path) {
            const auto found = bodyOfPath.find(path);
            return found == bodyOfPath.end() ? nullptr : found->second;
        };
        // One pair of geoms that may touch is enough to keep two prims unfiltered. Where the welds
        // part the two bodies, only an explicit pair counts (ArePaired); otherwise ArePartners
        // decides. A prim with no known body is never taken as parted by welds, so it goes by
        // ArePartners.
        const auto mayTouch = [&](std::size_t a, std::size_t b) {
            const MJCFBody* bodyA = bodyOf(paths[a]);
            const MJCFBody* bodyB = bodyOf(paths[b]);
            const bool parted = bodyA != nullptr && bodyB != nullptr && weldsPart(bodyA, bodyB);
            for (const std::int32_t i : members[a])
            {
                for (const std::int32_t j : members[b])
                {
                    if (parted ? m_indexes.ArePaired(i, j) : m_indexes.ArePartners(i, j))
                    {
                        return true;
                    }
                }
            }
            return false;
        };
        // Every ordered pair of groups is judged, (a, b) as well as (b, a), and the target goes on
        // the prim of the first. The work grows with the square of the number of prims, times the
        // geoms on each.
        for (std::size_t a = 0; a < paths.size(); ++a)
        {
            const pxr::UsdPrim prim = FilterCarrier(usdStage, paths[a]);
            if (!prim.IsValid())
            {
                continue;
            }
            // The API is applied to every valid prim, but the relationship is created only when a
            // first target turns up. A prim that filters no other body therefore gets the API
            // without an empty relationship.
            const pxr::UsdPhysicsFilteredPairsAPI filter = pxr::UsdPhysicsFilteredPairsAPI::Apply(prim);
            pxr::UsdRelationship relationship;
            for (std::size_t b = 0; b < paths.size(); ++b)
            {
                if (b == a || paths[b].empty() || mayTouch(a, b))
                {
                    continue;
                }
                if (!relationship.IsValid())
                {
                    relationship = filter.CreateFilteredPairsRel();
                }
                relationship.AddTarget(pxr::SdfPath(paths[b]));
            }
        }
        // Runs on the same groups, so paths and members must not be reordered in between. Its
        // targets join those added above, because creating the relationship again returns the one
        // already there.
        addWorldFilters(usdStage, paths, members, bodyOf);
    }

    // Adds world geoms to the filters of the body prims. paths and members are the groups of
    // addCollisionFilters, matched by index, and bodyOf may give null for a prim of unknown body.
    // It first gathers the contacts that matter from the model, then judges each body prim against
    // each world collision prim.
    void MJCFImporter::addWorldFilters(const pxr::UsdStageRefPtr& usdStage, const std::vector<std::string>& paths,
                                       const std::vector<std::vector<std::int32_t>>& members,
                                       const std::function<const MJCFBody*(const std::string&)>& bodyOf)
    {
        // World geoms are outside the collision table and carry no filters of
        // their own, so the body prims filter them: a body parts from a world geom
        // when none of its geoms may touch it, by a pair, or by the masks unless
        // an exclude parts the body from the world.
        std::set<const MJCFGeom*> excludedFromWorld;
        // Each pair is stored in both orders, so the lookup below can ask with the world geom
        // first whichever way round the model names the two.
        std::set<std::pair<std::string, std::string>> pairs;
        for (const auto& contact : model().contactPairs)
        {
            if (contact->type == ContactPair)
            {
                pairs.emplace(contact->geom1, contact->geom2);
                pairs.emplace(contact->geom2, contact->geom1);
            }
            else if (contact->type == ContactExclude && (contact->body1 == "world") != (contact->body2 == "world"))
            {
                // Exactly one of the two names is "world" here, so the other one is the body. A
                // body that the index does not know is passed over. Excludes between two ordinary
                // bodies play no part in this function.
                const auto body = m_indexes.bodyByName.find(contact->body1 == "world" ? contact->body2 : contact->body1);
                if (body != m_indexes.bodyByName.end())
                {
                    for (const auto& geom : body->second->geoms)
                    {
                        // Geoms are remembered by address, which also works for geoms without a
                        // name. The lookup below matches only because collisionGeoms leads to
                        // these same objects, not to copies.
                        excludedFromWorld.insert(geom.get());
                    }
                }
            }
        }
        const auto mayTouch = [&](std::size_t group, const MJCFGeom& worldGeom) {
            // A body welded to the world meets the world's geoms only by a pair.
            const MJCFBody* body = bodyOf(paths[group]);
            // The null body stands for the world.
            const bool parted = body != nullptr && weldsPart(body, nullptr);
            for (const std::int32_t i : members[group])
            {
                const MJCFGeom& geom = *m_indexes.collisionGeoms[static_cast<std::size_t>(i)];
                // The pair is tested first, so it wins over both a weld to the world and an
                // exclude. A world geom without a name is left out, because a contact that lacks a
                // geom name would otherwise match it through the empty text.
                if (!worldGeom.name.empty() && pairs.count({ worldGeom.name, geom.name }) != 0)
                {
                    return true;
                }
                if (parted)
                {
                    // Moves on instead of returning false: a later geom of the same group may
                    // still have a pair with this world geom.
                    continue;
                }
                // Either direction is enough. A geom with contype 1 and conaffinity 2 against a
                // world geom with contype 2 and conaffinity 4 gives 1 & 4 = 0 but 2 & 2 = 2, so
                // the masks meet.
                const bool masksMeet = (geom.contype & worldGeom.conaffinity) != 0 || (worldGeom.contype & geom.conaffinity) != 0;
                if (masksMeet && excludedFromWorld.count(&geom) == 0)
                {
                    return true;
                }
            }
            return false;
        };
        for (std::size_t group = 0; group < paths.size(); ++group)
        {
            const pxr::UsdPrim prim = FilterCarrier(usdStage, paths[group]);
            if (!prim.IsValid())
            {
                continue;
            }
            // Starts out invalid for each prim, so the API and the relationship are touched only
            // when this prim has a world geom to filter.
            pxr::UsdRelationship relationship;
            for (const auto& [worldGeom, worldPath] : m_conversion.worldCollisionPrims)
            {
                if (mayTouch(group, *worldGeom))
                {
                    continue;
                }
                if (!relationship.IsValid())
                {
                    // Applying the API a second time to a prim that addCollisionFilters already
                    // handled changes nothing, so this does not depend on what was done there.
                    relationship = pxr::UsdPhysicsFilteredPairsAPI::Apply(prim).CreateFilteredPairsRel();
                }
                relationship.AddTarget(pxr::SdfPath(worldPath));
            }
        }
    }
} // namespace mujoco
