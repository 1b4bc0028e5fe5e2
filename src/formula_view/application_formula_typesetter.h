#pragma once

class FormulaTypesetter;

// The typesetter the formula widgets share unless given one: made on first use
// (MathJax itself loads with the first formula), owned by the application
// object, so that its cache lives as long as the program.
FormulaTypesetter *applicationFormulaTypesetter();
