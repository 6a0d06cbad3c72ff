/*
 * Defines the text of every message type, event, command and exception filter as a namespace-scope
 * inline constant string. Because they are inline and const, each has external linkage and is a
 * single object shared by all translation units. That lets them serve as the reference template
 * arguments of NamedRequest, NamedResponse and NamedEvent, so an instantiation names the same type
 * everywhere. Every use compares whole strings exactly and case-sensitively, so a change in
 * spelling or case changes what goes over the wire.
 */
#pragma once

#include <string>
#include <vector>

// The protocol's names: message types, events and commands. They preset the
// name of every message object, key the converter and dispatch maps and are
// compared with the "type", "event" and "command" of incoming JSON.
namespace Dap::Protocol {

// These are the three texts a top-level "type" field can carry in this code.
inline const std::string TYPE_REQUEST = "request";
inline const std::string TYPE_RESPONSE = "response";
inline const std::string TYPE_EVENT = "event";

// Event names: each one is compared as a whole with an "event" field, so a name that is a prefix
// of another does not match it.
inline const std::string EVENT_INITIALIZED = "initialized";
inline const std::string EVENT_STOPPED = "stopped";
inline const std::string EVENT_CONTINUED = "continued";
inline const std::string EVENT_EXITED = "exited";
inline const std::string EVENT_TERMINATED = "terminated";
inline const std::string EVENT_CAPABILITIES = "capabilities";
inline const std::string EVENT_OUTPUT = "output";
inline const std::string EVENT_BREAKPOINT = "breakpoint";
inline const std::string EVENT_THREAD = "thread";
inline const std::string EVENT_MODULE = "module";
inline const std::string EVENT_LOADED_SOURCE = "loadedSource";
inline const std::string EVENT_PROCESS = "process";
inline const std::string EVENT_PROGRESS_START = "progressStart";
inline const std::string EVENT_PROGRESS_UPDATE = "progressUpdate";
inline const std::string EVENT_PROGRESS_END = "progressEnd";
inline const std::string EVENT_INVALIDATED = "invalidated";
// This has the same text as COMMAND_UNDO, so any table that mixes events and commands and is keyed
// by name alone would see one key for both; only the message type can tell them apart.
inline const std::string EVENT_UNDO = "undo";

// Command names: a request and a response instantiated with the same constant carry identical
// "command" texts.
inline const std::string COMMAND_INITIALIZE = "initialize";
inline const std::string COMMAND_CANCEL = "cancel";
inline const std::string COMMAND_LAUNCH = "launch";
inline const std::string COMMAND_ATTACH = "attach";
inline const std::string COMMAND_TERMINATE = "terminate";
inline const std::string COMMAND_CONFIGURATION_DONE = "configurationDone";
inline const std::string COMMAND_RESTART = "restart";
inline const std::string COMMAND_DISCONNECT = "disconnect";
inline const std::string COMMAND_BREAKPOINT_LOCATIONS = "breakpointLocations";
inline const std::string COMMAND_BREAKPOINTS = "breakpoints";
inline const std::string COMMAND_SET_BREAKPOINTS = "setBreakpoints";
inline const std::string COMMAND_SET_FUNCTION_BREAKPOINTS = "setFunctionBreakpoints";
inline const std::string COMMAND_SET_INSTRUCTION_BREAKPOINTS = "setInstructionBreakpoints";
inline const std::string COMMAND_DATA_BREAKPOINT_INFO = "dataBreakpointInfo";
inline const std::string COMMAND_SET_EXCEPTION_BREAKPOINTS = "setExceptionBreakpoints";
inline const std::string COMMAND_SET_DATA_BREAKPOINTS = "setDataBreakpoints";
inline const std::string COMMAND_CONTINUE = "continue";
inline const std::string COMMAND_NEXT = "next";
inline const std::string COMMAND_VARIABLES = "variables";
// COMMAND_VARIABLES_EXPAND and COMMAND_PRE_VARIABLES share a prefix with COMMAND_VARIABLES and are
// separate names, so lookups must compare the full text.
inline const std::string COMMAND_VARIABLES_EXPAND = "variablesExpand";
inline const std::string COMMAND_PRE_VARIABLES = "preVariables";
inline const std::string COMMAND_STEP_IN = "stepIn";
inline const std::string COMMAND_STEP_OUT = "stepOut";
inline const std::string COMMAND_STEP_BACK = "stepBack";
inline const std::string COMMAND_REVERSE_CONTINUE = "reverseContinue";
inline const std::string COMMAND_RESTART_FRAME = "restartFrame";
inline const std::string COMMAND_GOTO = "goto";
inline const std::string COMMAND_PAUSE = "pause";
inline const std::string COMMAND_STACK_TRACE = "stackTrace";
inline const std::string COMMAND_SCOPES = "scopes";
inline const std::string COMMAND_SET_VARIABLE = "setVariable";
inline const std::string COMMAND_SOURCE = "source";
inline const std::string COMMAND_THREADS = "threads";
inline const std::string COMMAND_TERMINATE_THREADS = "terminateThreads";
inline const std::string COMMAND_MODULES = "modules";
inline const std::string COMMAND_LOADED_SOURCES = "loadedSources";
inline const std::string COMMAND_EVALUATE = "evaluate";
inline const std::string COMMAND_SET_EXPRESSION = "setExpression";
inline const std::string COMMAND_STEP_IN_TARGETS = "stepInTargets";
inline const std::string COMMAND_GOTO_TARGETS = "gotoTargets";
inline const std::string COMMAND_COMPLETIONS = "completions";
inline const std::string COMMAND_EXCEPTION_INFO = "exceptionInfo";
inline const std::string COMMAND_READ_MEMORY = "readMemory";
inline const std::string COMMAND_WRITE_MEMORY = "writeMemory";
inline const std::string COMMAND_DISASSEMBLE = "disassemble";
inline const std::string COMMAND_RUN_IN_TERMINAL = "runInTerminal";
inline const std::string COMMAND_DEBUG_IN_CONSOLE = "debugInConsole";
inline const std::string COMMAND_REVERSE_STEP_OVER = "reverseStepOver";
inline const std::string COMMAND_UNDO = "undo";
inline const std::string COMMAND_SET_EXECUTION_POINT = "setExecutionPoint";
inline const std::string COMMAND_GOTO_RECORD_POINT = "gotoRecordPoint";
inline const std::string COMMAND_RECORD_POINTS = "recordPoints";
inline const std::string COMMAND_CONTINUE_IN_REVERSE = "continueInReverse";
inline const std::string COMMAND_STEP_IN_REVERSE = "stepInReverse";

// These are defined before EXCEPTION_BREAKPOINT_FILTERS, whose initializer copies them. Inline
// variables that appear in this order in every translation unit are initialized in this order, so
// the list never copies an unbuilt string.
inline const std::string EXCEPTION_FILTER_CATCH = "catch";
inline const std::string EXCEPTION_FILTER_THROW = "throw";

// The exception breakpoint filters the adapter offers, in the order announced.
inline const std::vector<std::string> EXCEPTION_BREAKPOINT_FILTERS = {EXCEPTION_FILTER_CATCH, EXCEPTION_FILTER_THROW};

}  // namespace Dap::Protocol
