// The configuration reader's texts, all in one table. Every text is 8-bit (system
// code page) and is used exactly as it stands; "%s" and "%d" are filled in order
// by RaiseParseErrorFmt / FormatPlaceholders.
#pragma once

namespace vr::script::msg {

// Lexical layer
extern const char* const TextNotInsideSection;
extern const char* const InvalidSectionTag;
extern const char* const EndTagNotInsideSection;
extern const char* const ParameterHasNoValue;
extern const char* const MismatchedQuotes;
extern const char* const MissingClosingQuote;
extern const char* const UnrecognizedParameterName;
extern const char* const MultipleParameters;
extern const char* const ParameterEmpty;
extern const char* const ParameterCannotIncludeQuotes;
extern const char* const UnrecognizedDirective;
extern const char* const DirectiveAlreadySpecified;

// Values and settings sections
extern const char* const IntegerExpected;
extern const char* const TrayIconBothSpecified;
extern const char* const CouldNotLoadFile;
extern const char* const NoTrayIcon;
extern const char* const TrayIconAllThree;
extern const char* const UnknownVariableType;
extern const char* const VariableTypeFirst;
extern const char* const InvalidVariableParameter;
extern const char* const UnknownFlag;
extern const char* const InvalidRegistryRoot;
extern const char* const CouldNotOpenRegistryKey;
extern const char* const CouldNotQueryRegistryValue;
extern const char* const RegistryValueInvalidFormat;
extern const char* const CommandLineParameterNotFound;
extern const char* const UnrecognizedBoolean;

// Menus and actions
extern const char* const UnknownMenuItemType;
extern const char* const InvalidMenuItemParameter;
extern const char* const UnknownActionType;
extern const char* const InvalidActionParameter;
extern const char* const UnknownShowCmd;
extern const char* const UnknownService;
extern const char* const ServiceParameterOnlyValid;
extern const char* const UnknownServiceAction;
extern const char* const ParameterExpected;
extern const char* const FlagsAfterActionType;
extern const char* const InvalidActionFlag;
extern const char* const InvalidDirectiveValue;
extern const char* const ValueOutOfRange;
extern const char* const InvalidColor;
extern const char* const UnknownFontStyle;
extern const char* const InvalidFont;
extern const char* const NotInitialized;
// Limits of nested reads (SubMenu and Actions)
extern const char* const SectionAlreadyBeingRead;
extern const char* const NestingTooDeep;
extern const char* const TooManyObjects;

// Other texts of the same table
extern const char* const DefaultAllRunningHint;
extern const char* const DefaultSomeRunningHint;
extern const char* const DefaultNoneRunningHint;
extern const char* const CannotSetPromptVariable;
extern const char* const UnknownHtmlAction;
// The main form's texts
extern const char* const CouldNotLoadConfigurationFile;
extern const char* const ConfigurationSyntaxError;  // "%d": the line number
extern const char* const CouldNotExecuteMenuItem;
extern const char* const CouldNotOpenServicesApplet;

// Service control
extern const char* const NoServiceOpened;

// Action failure prefixes and report texts
extern const char* const BuiltInActionFailed;
extern const char* const ServiceActionFailed;
extern const char* const RunActionFailed;
extern const char* const ShellExecuteActionFailed;
extern const char* const MessageCopiedToClipboard;

}  // namespace vr::script::msg
