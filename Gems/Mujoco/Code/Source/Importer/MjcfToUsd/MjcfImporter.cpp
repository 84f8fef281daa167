#include <Importer/MjcfToUsd/MjcfImporter.h>

#include <Importer/MjcfToUsd/MjcfError.h>
#include <Importer/MjcfToUsd/MjcfFileRead.h>
#include <Importer/MjcfToUsd/MjcfParser.h>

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
        if (LoadXmlFile(document, path) == FileOpenStatus::NotRegular)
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
        const std::int32_t count = static_cast<std::int32_t>(indexes.collisionGeoms.size());
        for (std::int32_t i = 0; i < count; ++i)
        {
            for (std::int32_t j = i + 1; j < count; ++j)
            {
                const MJCFGeom& a = *indexes.collisionGeoms[i];
                const MJCFGeom& b = *indexes.collisionGeoms[j];
                if ((a.contype & b.conaffinity) != 0 || (b.contype & a.conaffinity) != 0)
                {
                    indexes.collisionNodes[i].partners.insert(j);
                    indexes.collisionNodes[j].partners.insert(i);
                }
            }
        }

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
                indexes.collisionNodes[geom1->second].partners.insert(geom2->second);
                indexes.collisionNodes[geom2->second].partners.insert(geom1->second);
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
                indexes.collisionNodes[gIndex->second].partners.erase(hIndex->second);
                indexes.collisionNodes[hIndex->second].partners.erase(gIndex->second);
            }
        }
        return true;
    }
} // namespace mujoco
