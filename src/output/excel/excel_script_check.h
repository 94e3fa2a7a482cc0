#pragma once
// Validation of an Excel import script: its comment, the [task] definitions, the [id] unit-code
// mapping and the report sections with their cell mappings.
#include <string>
#include <vector>

namespace tw::model {
class ITask;
}

namespace tw::output {

// True for a valid script. Otherwise *errorText holds the message and *errorLine the position
// of the line among the script's non-blank lines (from 0; -1 when no line is concerned).
// Expressions are compiled and evaluated on the task's information table; an expression that
// does not compile raises the compile error.
bool ValidateExcelScript(model::ITask& task, const std::vector<std::string>& lines,
                         std::string* errorText, int* errorLine);

// Evaluates an expression of a script on the task's information table: '' for an empty
// expression, "ERR" when the evaluation fails; a result in double quotes loses them.
std::string EvalScriptExpression(model::ITask& task, const std::string& expression);

}  // namespace tw::output
