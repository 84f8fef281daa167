#include <Importer/MjcfToUsd/MjcfImporter.h>

#include <Importer/MjcfToUsd/Common/MjcfError.h>
#include <Importer/MjcfToUsd/Common/MjcfFileRead.h>
#include <Importer/MjcfToUsd/Read/MjcfParser.h>
#include <Importer/MjcfToUsd/Common/MjcfUtils.h>

#include <tinyxml2.h>

namespace mujoco
{
    namespace
    {
        // Longest folder part of a model path that is accepted.
        constexpr std::size_t MaxBaseDirLength = 2047;
    }

    MJCFImporter::MJCFImporter(pxr::UsdStageWeakPtr stageRef, ImportConfig& importConfig)
        : stage(std::move(stageRef))
        , config(importConfig)
    {
    }

    IncludedFiles& MJCFImporter::includedFiles()
    {
        if (!m_includedFiles)
        {
            m_includedFiles = std::make_unique<IncludedFiles>(model.baseDir, leftOut);
        }
        return *m_includedFiles;
    }

    void MJCFImporter::throwIfStopRequested()
    {
        if (stopRequested && (m_stopChecks++ % 64) == 0 && stopRequested())
        {
            throw MJCFError(std::string(), 0, "the reading was stopped: MuJoCo refused the model");
        }
    }

    void MJCFImporter::parse(std::string path)
    {
        model.defaultClassName = "main";
        restartEmptyNameNumbers();

        // The last backslash wins even when a slash follows it.
        std::size_t separator = path.rfind('\\');
        if (separator == std::string::npos)
        {
            separator = path.rfind('/');
        }
        model.baseDir = separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
        if (model.baseDir.size() > MaxBaseDirLength)
        {
            throw MJCFError(path, 0,
                            "Load mjcf failed: the folder part of the path is longer than " + std::to_string(MaxBaseDirLength) + " bytes");
        }

        tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
        std::vector<std::string> parts;
        if (LoadXmlFile(document, path, &parts) == FileOpenStatus::NotRegular)
        {
            throw MJCFError(path, 0, "Load mjcf failed: " + NotRegularFileReason(path));
        }
        if (document.Error())
        {
            throw MJCFError(path, document.ErrorLineNum(), std::string("Load mjcf failed: ") + document.ErrorStr());
        }
        tinyxml2::XMLElement* root = document.FirstChildElement();
        if (root == nullptr)
        {
            throw MJCFError(path, 0, "Load mjcf failed: the document has no element");
        }
        leftOut.setSource(document, path);
        includedFiles().AddParts(document, std::move(parts), path, path);

        // Included files are part of the one model, read where they stand.
        readInFile(path, [&]() { LoadModelElement(root, config, *this); });
        leftOut.reportKinds();

        for (const auto& body : model.bodies)
        {
            indexBody(body.get());
        }
        buildCollisionPartners();
        parsed = true;
    }

    void MJCFImporter::indexBody(MJCFBody* body)
    {
        indexes.bodyByName[body->name] = body;
        for (const auto& geom : body->geoms)
        {
            if (geom->contype != 0 || geom->conaffinity != 0)
            {
                indexes.collisionGeomIndex[geom->name] = static_cast<std::int32_t>(indexes.collisionGeoms.size());
                indexes.collisionGeoms.push_back(geom.get());
            }
        }
        for (const auto& child : body->children)
        {
            indexBody(child.get());
        }
    }

    bool MJCFModelIndexes::ArePartners(std::int32_t i, std::int32_t j) const
    {
        const std::map<std::int32_t, bool>& decided = collisionNodes[static_cast<std::size_t>(i)].decided;
        if (const auto found = decided.find(j); found != decided.end())
        {
            return found->second;
        }
        if (i == j)
        {
            return false;
        }
        const MJCFGeom& a = *collisionGeoms[static_cast<std::size_t>(i)];
        const MJCFGeom& b = *collisionGeoms[static_cast<std::size_t>(j)];
        return (a.contype & b.conaffinity) != 0 || (b.contype & a.conaffinity) != 0;
    }

    bool MJCFImporter::buildCollisionPartners()
    {
        if (model.contactPairs.empty())
        {
            return true;
        }
        indexes.collisionNodes.clear();
        indexes.collisionNodes.reserve(indexes.collisionGeoms.size());
        for (const MJCFGeom* geom : indexes.collisionGeoms)
        {
            indexes.collisionNodes.push_back(MJCFModelIndexes::CollisionNode{ geom->name, {} });
        }
        // The masks decide every pair the contact section does not name (ArePartners).
        for (const auto& contact : model.contactPairs)
        {
            if (contact->type == ContactExclude)
            {
                const auto& bodyByName = indexes.bodyByName;
                const auto body1 = bodyByName.find(contact->body1);
                const auto body2 = bodyByName.find(contact->body2);
                if (body1 == bodyByName.end() || body2 == bodyByName.end() || !removeExcludedPairs(*body1->second, *body2->second))
                {
                    return false;
                }
            }
            else if (contact->type == ContactPair)
            {
                const auto geom1 = indexes.collisionGeomIndex.find(contact->geom1);
                const auto geom2 = indexes.collisionGeomIndex.find(contact->geom2);
                if (geom1 == indexes.collisionGeomIndex.end() || geom2 == indexes.collisionGeomIndex.end())
                {
                    return false;
                }
                indexes.collisionNodes[geom1->second].decided[geom2->second] = true;
                indexes.collisionNodes[geom2->second].decided[geom1->second] = true;
            }
        }
        return true;
    }

    bool MJCFImporter::removeExcludedPairs(const MJCFBody& body1, const MJCFBody& body2)
    {
        // A geom whose own two masks share no bit keeps its partners.
        const auto selfColliding = [](const MJCFGeom& geom) { return (geom.contype & geom.conaffinity) != 0; };
        for (const auto& g : body1.geoms)
        {
            if (!selfColliding(*g))
            {
                continue;
            }
            for (const auto& h : body2.geoms)
            {
                if (!selfColliding(*h))
                {
                    continue;
                }
                const auto gIndex = indexes.collisionGeomIndex.find(g->name);
                const auto hIndex = indexes.collisionGeomIndex.find(h->name);
                if (gIndex == indexes.collisionGeomIndex.end() || hIndex == indexes.collisionGeomIndex.end())
                {
                    return false;
                }
                indexes.collisionNodes[gIndex->second].decided[hIndex->second] = false;
                indexes.collisionNodes[hIndex->second].decided[gIndex->second] = false;
            }
        }
        return true;
    }
} // namespace mujoco
