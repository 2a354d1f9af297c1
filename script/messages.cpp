/*
 * Defines the fixed English texts for script errors, failed actions and default tray hints; it
 * holds data and runs no code. Many are templates whose placeholders carry no names, so their
 * number, kind and order form a contract with the code that fills them in. Rewording is free as
 * long as the placeholders stay in the same sequence. The header comes first because a
 * namespace-scope const is private to its source file unless an earlier declaration makes it
 * extern.
 */
#include "script/messages.hpp"

namespace vr::script::msg {

const char* const TextNotInsideSection = "Text is not inside a section";
const char* const InvalidSectionTag = "Invalid section tag";
// The inner quotes belong to the displayed text and set off the inserted name, here and in the
// texts below.
const char* const EndTagNotInsideSection = "Not inside \"%s\" section, but an end tag for it was encountered";
const char* const ParameterHasNoValue = "Specified parameter \"%s\" has no value";
const char* const MismatchedQuotes = "Mismatched or misplaced quotes on parameter \"%s\"";
const char* const MissingClosingQuote = "Missing closing quote on parameter \"%s\"";
const char* const UnrecognizedParameterName = "Unrecognized parameter name \"%s\"";
const char* const MultipleParameters = "Cannot have multiple \"%s\" parameters";
const char* const ParameterEmpty = "Parameter \"%s\" is empty";
const char* const ParameterCannotIncludeQuotes = "Parameter \"%s\" cannot include quotes (\")";
// The section name comes first and the directive second. The square brackets are literal, so the
// name is passed without them.
const char* const UnrecognizedDirective = "Unrecognized [%s] section directive \"%s\"";
const char* const DirectiveAlreadySpecified = "[%s] section directive \"%s\" already specified";

const char* const IntegerExpected = "Integer expected on parameter \"%s\"";
// The "*" is literal text standing for a group of directive names, not a placeholder.
const char* const TrayIconBothSpecified =
    "You cannot specify both the TrayIcon*Running and the TrayIcon directives in the [Config] section";
// The file comes before the directive; swapped arguments would still format, but give a misleading
// message.
const char* const CouldNotLoadFile = "Could not load the file \"%s\" specified in the directive \"%s\"";
const char* const NoTrayIcon =
    "No tray icon was specified. Please assign a tray icon by using one of the TrayIcon* directives in the "
    "[Config] section";
const char* const TrayIconAllThree =
    "You have to specify all of the following directives in the [Config] section: TrayIconAllRunning, "
    "TrayIconSomeRunning and TrayIconNoneRunning";
const char* const UnknownVariableType = "Unknown variable type \"%s\"";
const char* const VariableTypeFirst = "You have to specify the variable's type first";
const char* const InvalidVariableParameter = "The \"%s\" parameter is invalid in combination with this type of variable";
const char* const UnknownFlag = "Parameter \"%s\" includes an unknown flag";
const char* const InvalidRegistryRoot = "Invalid registry root \"%s\"";
// "\\" is one backslash in the output, so the two inserted parts read as a single registry path.
const char* const CouldNotOpenRegistryKey = "Could not open registry key \"%s\\%s\"";
const char* const CouldNotQueryRegistryValue = "Could not query registry value \"%s\\%s\\%s\"";
// Takes four values: three for the path and, after the colon, the description of what is wrong
// with the format.
const char* const RegistryValueInvalidFormat = "Registry value \"%s\\%s\\%s\" has an invalid format: %s";
const char* const CommandLineParameterNotFound = "Command-line parameter \"%s\" not found";
const char* const UnrecognizedBoolean =
    "Unrecognized boolean value \"%s\" (should be 1, 0, yes, no, on, off, true or false)";

const char* const UnknownMenuItemType = "Unknown menu item type \"%s\"";
const char* const InvalidMenuItemParameter = "The \"%s\" parameter is invalid in combination with this type of menu item";
const char* const UnknownActionType = "Unknown action type \"%s\"";
const char* const InvalidActionParameter = "The \"%s\" parameter is invalid in combination with this type of action";
const char* const UnknownShowCmd = "Unknown ShowCmd type \"%s\"";
const char* const UnknownService = "Parameter \"%s\" specifies an unknown service";
const char* const ServiceParameterOnlyValid =
    "The \"Service\" parameter is only valid in combination with \"ServiceSubMenu\" items or \"Service\" actions";
const char* const UnknownServiceAction = "Unknown service action \"%s\"";
const char* const ParameterExpected = "Parameter \"%s\" expected";
const char* const FlagsAfterActionType = "Please specify action flags after specifying the action type";
const char* const InvalidActionFlag = "The \"%s\" flag is invalid in combination with this type of action";
// The value comes first and the directive second, the reverse of the section and directive order
// used further up.
const char* const InvalidDirectiveValue = "Invalid value \"%s\" on directive \"%s\"";
const char* const InvalidColor = "Invalid color specification on directive \"%s\"";
// Four values in this order: the offending value, the directive, the lower limit and the upper
// limit. The limits are "%s" as well, so numbers have to be turned into text first.
const char* const ValueOutOfRange = "Value \"%s\" out of range on directive \"%s\" (%s to %s)";
const char* const UnknownFontStyle = "Unknown font style flag";
const char* const InvalidFont = "Invalid font specification";
const char* const NotInitialized = "Internal error: TVRConfigReader hasn't been initialized properly";
const char* const SectionAlreadyBeingRead =
    "Section \"%s\" refers back to itself: it is already being read through SubMenu or Actions";
// "%d" takes a number here, unlike the "%s" of most texts above.
const char* const NestingTooDeep = "SubMenu and Actions references are nested more than %d levels deep";
const char* const TooManyObjects = "The script builds more than %d menu items and actions";

const char* const DefaultAllRunningHint = "All services running";
// %n and %t are the hint's own marks for the running and the total count. They are not printf
// conversions: in printf "%n" writes through a pointer, so this text must not be used as a printf
// format.
const char* const DefaultSomeRunningHint = "%n of %t service(s) running";
const char* const DefaultNoneRunningHint = "None of %t service(s) running";
const char* const CannotSetPromptVariable = "Cannot set the value of a \"Prompt\" variable";
// THtmlLinkHandler::BeforeNavigate in script/html_window.cpp spells out the same sentence, so keep
// the two alike.
const char* const UnknownHtmlAction =
    "Unknown action \"%s\". You should declare actions using the [Config]: HtmlActions directive before using them.";
const char* const CouldNotLoadConfigurationFile = "Could not load configuration file";
// The line number is the only value. The closing colon leads into details that are to follow.
const char* const ConfigurationSyntaxError = "The configuration file contains a syntax error on line %d:";
const char* const CouldNotExecuteMenuItem = "Could not execute menu item (internal error)";
const char* const CouldNotOpenServicesApplet = "Could not open Services applet";

const char* const NoServiceOpened = "No service has been opened yet!";

const char* const BuiltInActionFailed = "Could not perform built-in action:";
const char* const ServiceActionFailed = "Could not perform service action:";
// This text and the next end in a space, so a reason can be appended directly; the two above end
// at the colon and need their own separator.
const char* const RunActionFailed = "Could not execute run action: ";
const char* const ShellExecuteActionFailed = "Could not execute shellexecute action: ";
const char* const MessageCopiedToClipboard = "Message copied to the clipboard";

}  // namespace vr::script::msg
