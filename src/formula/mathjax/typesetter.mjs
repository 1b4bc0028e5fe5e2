// The typesetter module embedded in sorvaly: MathJax's TeX input and SVG output
// over its lite adaptor (no DOM), bundled for Qt's JavaScript engine.
//
//   configure(measurer)       measurer.textWidth(text, family, bold, italic)
//                             gives the width in em of text MathJax has no
//                             glyphs for, in the CSS family MathJax names
//   typeset(source, display)  the formula as one <svg> element; throws an Error
//                             for TeX that cannot be typeset
//
// Formula sources arrive as strings and are only ever parsed as TeX. The
// glyphs' outlines are not in the bundle: each glyph's path in the defs is
// empty, and the host draws the outline its id names (bundle.mjs).
import {mathjax} from 'mathjax-full/js/mathjax.js';
import {TeX} from 'mathjax-full/js/input/tex.js';
import {SVG} from 'mathjax-full/js/output/svg.js';
import {liteAdaptor} from 'mathjax-full/js/adaptors/liteAdaptor.js';
import {RegisterHTMLHandler} from 'mathjax-full/js/handlers/html.js';
import 'mathjax-full/js/input/tex/base/BaseConfiguration.js';
import 'mathjax-full/js/input/tex/ams/AmsConfiguration.js';
import 'mathjax-full/js/input/tex/newcommand/NewcommandConfiguration.js';
import 'mathjax-full/js/input/tex/boldsymbol/BoldsymbolConfiguration.js';
import 'mathjax-full/js/input/tex/cancel/CancelConfiguration.js';
import 'mathjax-full/js/input/tex/color/ColorConfiguration.js';
import 'mathjax-full/js/input/tex/extpfeil/ExtpfeilConfiguration.js';
import {FlatAttributes} from './flat_attributes.mjs';

// MathJax's attribute objects chain four objects through their prototypes,
// made anew for every node; Qt's engine is about five times slower on that than
// on plain objects. The flat class answers every query the same way.
require('mathjax-full/js/core/MmlTree/Attributes.js').Attributes = FlatAttributes;

// The ex of MathJax's TeX fonts, in em: text without glyphs is then set at 1 em.
const EM = 16;
const EX = EM * 0.442;

const adaptor = liteAdaptor();
RegisterHTMLHandler(adaptor);

let measurer = null;

// MathJax measures text it has no glyphs for (Chinese in \text{}) through the
// adaptor; the lite adaptor has no fonts, so the host measures it.
adaptor.nodeSize = (node, em = 1) => {
    const text = adaptor.textContent(node);
    const size = parseFloat(adaptor.getAttribute(node, 'font-size')) || em;
    const family = adaptor.getAttribute(node, 'font-family') || 'serif';
    const bold = adaptor.getAttribute(node, 'font-weight') === 'bold';
    const italic = adaptor.getAttribute(node, 'font-style') === 'italic';
    const width = measurer ? measurer.textWidth(text, family, bold, italic) : 0;
    return [width * size / em, 0];
};

const mathDocument = mathjax.document('', {
    InputJax: new TeX({
        // What school maths writes (extpfeil for \xlongequal in chemical
        // equations); each package costs memory in the engine, so no others.
        packages: ['base', 'ams', 'newcommand', 'boldsymbol', 'cancel', 'color', 'extpfeil'],
        formatError(jax, error) {
            throw error;
        },
    }),
    // Each glyph in the formula's defs under its plain id ("MJX-TEX-N-221A"),
    // which names its outline in the host's glyph table (bundle.mjs).
    OutputJax: new SVG({fontCache: 'local', localID: ''}),
});

export function configure(textMeasurer) {
    measurer = textMeasurer;
}

// Qt 6.4's engine throws a TypeError the first time each place in a module
// assigns through an inherited setter that adds a property to its object
// (MathJax's stack items set `env` so); the place works from then on. A TeX
// error is never a TypeError, so such a throw is tried again, a bounded number
// of times.
const SETTER_RETRIES = 8;

function convert(source, display) {
    for (let attempt = 0;; ++attempt) {
        try {
            return mathDocument.convert(source, {display, em: EM, ex: EX, containerWidth: 1000 * EM});
        } catch (error) {
            if (!(error instanceof TypeError) || attempt === SETTER_RETRIES)
                throw error;
        }
    }
}

export function typeset(source, display) {
    let container;
    try {
        container = convert(String(source), Boolean(display));
    } catch (error) {
        throw new Error(error && error.message ? error.message : String(error));
    }
    const markup = adaptor.outerHTML(adaptor.firstChild(container));
    if (markup.indexOf('data-mjx-error') >= 0)
        throw new Error('MathJax reported an error in the formula');
    return markup;
}
