#pragma once

#include <string>

// Passwords never reach a log line. A setting whose last key part ends in "PASSWORD" holds one;
// so does every password keyword of a connection text or customization: a name that ends in
// "password" or "pwd" (any case) followed by "=" ("%3D" too, as psqlODBC decodes a plain value),
// at the top of the text or nested inside a braced or quoted value, such as the libpq options of
// psqlODBC's pqopt={password=... sslmode=require}. The log itself passes every line through
// MaskedPasswords, so a connection text that reaches a line some other way (a driver's message
// quoting it) is masked as well.
namespace CommonGlobals {

bool IsSecretSetting(const std::string& key);
// The text with the value of every password keyword masked; everything else letter for letter.
// A value ends as the connection layer reads it: a braced or quoted one at its closing mark
// (doubled marks stand for themselves), a plain one at ";" (inside braces or quotes also at a
// blank or tab, and at the closing brace). A value that is empty or all blanks is left as it is.
std::string MaskedPasswords(const std::string& connectionText);
// A setting's value as a log line may show it.
std::string ShownSettingValue(const std::string& key, const std::string& value);

}  // namespace CommonGlobals
