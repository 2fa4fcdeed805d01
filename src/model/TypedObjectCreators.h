// The object model's creators of typed objects, installed into the value layer's type factories.
//
// The type factories live below the model and cannot name its class templates, so the model hands
// them one table of creators per data type. OV4::startup installs them; a program or test that makes
// typed model objects without starting the whole model calls registerTypedObjectCreators itself.
#pragma once

namespace OV4 {

/// Installs the creators of Attribute<T>, AttributeDefinition<T>, DAParameterValueDefinition<T>,
/// SVDefinition<T>, PropertyInstanceDefinition<T> and DAParameter<T> for all sixteen data types.
/// Calling it again, from any thread, changes nothing.
void registerTypedObjectCreators();

}  // namespace OV4
