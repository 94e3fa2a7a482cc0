#pragma once
// Builders that turn declaration texts, as a script author reads them ("function
// getName():string;"), into the interpreter's host declarations, each routine bound to its
// handler. A text the rules cannot read gives an odd name or type that the unit's resolution
// then reports; a parameter group without a type raises core::Exception.
#include <string>

#include "platform/scriptengine/host_api.h"

namespace tw::script {

// A method of a script class: "procedure", "function" or (any other kind word) a destructor;
// directives become attribute bits. A Variant parameter is not a var parameter here.
se::MethodDecl& AddScriptMethod(se::HostClassDecl& cls, const std::string& decl,
                                se::NativeHandler handler);
// A unit-level routine. Every parameter line holding "var" is a var parameter (Variant too).
void AddScriptFunction(se::Unit& unit, const std::string& decl, se::NativeHandler handler);
// The constructor "Create" whatever the text names it; parameters by name and type only.
void AddScriptConstructor(se::Unit& unit, se::HostClassDecl& cls, const std::string& decl,
                          se::NativeHandler handler);
se::PropertyDecl& AddScriptProperty(se::HostClassDecl& cls, const std::string& decl);
// A property declared field by field: the default property of lists ("Items", "Strings").
se::PropertyDecl& AddDefaultIndexProperty(se::HostClassDecl& cls, const std::string& name,
                                          const std::string& type, const std::string& read,
                                          const std::string& write);
void AddScriptRecord(se::Unit& unit, const std::string& decl);
void AddScriptEnumeration(se::Unit& unit, const std::string& decl);
void AddScriptConstant(se::Unit& unit, const std::string& name, const std::string& type,
                       const se::Value& value);
void AddScriptSynonym(se::Unit& unit, const std::string& name, const std::string& type);
// A destructor "destroy" with the override attribute, declared field by field.
void AddScriptDestructor(se::HostClassDecl& cls, se::NativeHandler handler = {});

}  // namespace tw::script
