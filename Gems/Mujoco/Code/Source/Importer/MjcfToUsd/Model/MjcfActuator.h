#pragma once
// The records that drive and constrain a model: actuators, tendons and
// equality constraints keep their element's attributes as raw text for the
// stage; contact pairs and excludes are interpreted into the collision filter.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace mujoco
{
    //! Actuator type codes by element tag; written to the stage as they are.
    enum MJCFActuatorType : std::int32_t
    {
        ActuatorMotor = 0,
        ActuatorPosition = 1,
        ActuatorVelocity = 2,
        ActuatorGeneral = 3,
        ActuatorIntVelocity = 4,
        ActuatorDamper = 5,
        ActuatorCylinder = 6,
        ActuatorMuscle = 7,
        ActuatorAdhesion = 8,
        ActuatorNone = 9,
    };

    //! The code of an actuator tag, ActuatorNone for any other tag.
    std::int32_t actuatorTypeFromTag(const char* tag);

    using MJCFAttributeMap = std::map<std::string, std::string>;

    struct MJCFActuator
    {
        //! ActuatorNone for the model's actuators before reading; class defaults start at 0.
        std::int32_t type = ActuatorNone;
        //! Every attribute but "class", raw.
        MJCFAttributeMap attributes;
    };

    enum MJCFTendonType : std::int32_t
    {
        TendonSpatial = 0,
        TendonFixed = 1,
        TendonClassDefault = 2,
    };

    struct MJCFTendonJoint
    {
        std::string joint; //!< valid USD name, empty when the element has none
        float coef = 0.0f;
    };

    enum MJCFTendonPathType : std::int32_t
    {
        TendonPathGeom = 0,
        TendonPathSite = 1,
        TendonPathPulley = 2,
    };

    struct MJCFTendonPathElement
    {
        std::string geom; //!< valid USD name
        std::string sidesite; //!< raw
        std::string site; //!< valid USD name
        std::int32_t type = TendonPathGeom;
        float divisor = 0.0f;
    };

    struct MJCFTendon
    {
        std::int32_t type = TendonSpatial;
        //! Every attribute, "class" included, raw but for "name".
        MJCFAttributeMap attributes;
        std::vector<MJCFTendonJoint> joints;
        std::vector<MJCFTendonPathElement> path;
    };

    enum MJCFEqualityType : std::int32_t
    {
        EqualityConnect = 0,
        EqualityWeld = 1,
        EqualityJoint = 2,
        EqualityTendon = 3,
        EqualityFlex = 4,
        EqualityDistance = 5,
        EqualityOther = 6,
    };

    struct MJCFEquality
    {
        //! Every attribute, "class" included; the names of referenced elements made valid USD names.
        MJCFAttributeMap attributes;
        std::int32_t type = EqualityOther;
    };

    enum MJCFContactType : std::int32_t
    {
        ContactPair = 0,
        ContactExclude = 1,
        ContactNone = 2,
    };

    //! One pair or exclude of a contact section; the names are the raw attribute text.
    struct MJCFContactPair
    {
        std::int32_t type = ContactNone;
        std::string name;
        std::string geom1;
        std::string geom2;
        std::int32_t condim = 3;
        std::string body1;
        std::string body2;
    };
} // namespace mujoco
