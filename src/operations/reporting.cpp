#include "operations/reporting.h"

namespace tarnwick::operations {

void RequireParameter(Context& context, bool present, std::string_view flag,
                      std::string_view operation) {
  if (!present) {
    context.ReportError("ParameterRequired",
                        common::GetErrorMessageParameterRequired(flag, operation));
  }
}

int WriteFileError(const common::Error& error, std::string_view notFoundCode,
                   std::string_view otherCode) {
  common::WriteFatalError(common::IsNotFound(error) ? notFoundCode : otherCode, error);
  return common::kExitFailure;
}

}  // namespace tarnwick::operations
