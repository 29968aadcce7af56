/*
 * Builds the fixed table of built-in formula function names and their handlers, and one shared
 * function list made from it. BuiltinFunctions returns a span over a static array, and the array's
 * order is the registration order. Entries whose handler is null are data names, not callable
 * functions. BuiltinFunclist walks that span once and registers each name with its handler into a
 * TFunclist, which every caller then shares as a const object. Both tables are function-local
 * statics, so each is built on its first call and never rebuilt.
 */
#include "formula/BuiltinFunctions.h"

#include "formula/FunctionHandlers.h"

#include <array>

std::span<const BuiltinFunction> BuiltinFunctions()
{
    using namespace functions;
    // std::to_array deduces the array's size from the list, so adding a name needs no count
    // change. Many names share one handler, such as Window or OneArgument. Each handler receives
    // the called name and picks its behaviour from it, as OneArgument, TwoArguments and QuoteValue
    // do.
    static const std::array kTable = std::to_array<BuiltinFunction>({
        {"drawk", nullptr}, {"techname", nullptr}, {"techtitle", nullptr}, {"IndexA", nullptr},
        {"IndexADV", nullptr}, {"IndexDEC", nullptr}, {"IndexC", nullptr}, {"IndexH", nullptr},
        {"IndexL", nullptr}, {"IndexO", nullptr}, {"IndexV", nullptr}, {"capital", nullptr},
        {"totalcapital", nullptr}, {"advance", nullptr}, {"decline", nullptr}, {"h", nullptr},
        {"l", nullptr}, {"o", nullptr}, {"c", nullptr}, {"v", nullptr}, {"high", nullptr}, {"low", nullptr},
        {"open", nullptr}, {"close", nullptr}, {"vol", nullptr}, {"amount", nullptr}, {"year", nullptr},
        {"month", nullptr}, {"day", nullptr}, {"week", nullptr}, {"hour", nullptr}, {"minute", nullptr},
        {"fromopen", nullptr},
        {"barslastcount", Run}, {"rgb", Rgb}, {"exist", Exist}, {"downnday", Run}, {"upnday", Run},
        {"nday", Nday}, {"every", Run}, {"const", Const}, {"refdate", RefDate}, {"finance", QuoteValue},
        {"dynainfo", QuoteValue}, {"ema", Window}, {"wma", Window}, {"xma", Window}, {"expma", Window},
        {"hhv", Window}, {"llv", Window}, {"ma", Window}, {"sma", Sma}, {"dma", Window}, {"ref", Window},
        {"if", If}, {"var", Statistics}, {"varp", Statistics}, {"std", Statistics}, {"stdp", Statistics},
        {"devsq", Statistics}, {"avedev", Statistics}, {"max", TwoArguments}, {"min", TwoArguments},
        {"sum", Window}, {"pow", TwoArguments}, {"mod", TwoArguments}, {"cross", TwoArguments},
        {"sin", OneArgument}, {"abs", OneArgument}, {"cos", OneArgument}, {"sqrt", OneArgument},
        {"log", OneArgument}, {"tan", OneArgument}, {"exp", OneArgument}, {"reverse", OneArgument},
        {"acos", OneArgument}, {"sgn", OneArgument}, {"ln", OneArgument}, {"not", OneArgument},
        {"atan", OneArgument}, {"asin", OneArgument}, {"ployline", Drawing}, {"stickline", Drawing},
        {"drawkline", Drawing}, {"drawicon", Drawing}, {"drawtext", Drawing}, {"partline", Drawing},
        {"colorstick", Drawing}, {"volstick", Drawing}, {"twr", Drawing}, {"btx", Drawing},
        {"backset", Window}, {"barscount", OneArgument}, {"barslast", OneArgument}, {"barssince", OneArgument},
        {"count", Window}, {"hhvbars", Window}, {"llvbars", Window}, {"filter", Window}, {"sumbars", Window},
        {"range", Range}, {"ceiling", OneArgument}, {"floor", OneArgument}, {"intpart", OneArgument},
        {"between", Between}, {"last", Last}, {"input", Input}, {"forecast", Window}, {"slope", Window},
        {"winner", Unsupported}, {"cost", Unsupported}, {"peak", Unsupported}, {"trough", Unsupported},
    });
    // The span points into static storage, so it stays valid for the whole program.
    return kTable;
}

std::shared_ptr<const TFunclist> BuiltinFunclist()
{
    // The lambda runs once, on first use. Later calls return copies of the same pointer, and
    // because the table is const nothing can register into it afterwards.
    static const std::shared_ptr<const TFunclist> kTable = [] {
        auto table = std::make_shared<TFunclist>();
        for (const BuiltinFunction &function : BuiltinFunctions())
            table->Register(QString::fromLatin1(function.name), function.handler);
        return table;
    }();
    return kTable;
}
