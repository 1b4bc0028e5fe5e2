// MathJax's Attributes (mathjax-full/js/core/MmlTree/Attributes.js) without
// prototype chains. The stock class makes four objects per node, each the
// prototype of the next (explicit -> inherited -> defaults -> global); this one
// keeps the explicit and inherited values in plain objects of their own and looks
// along the chain itself. The defaults of a node class, with the global defaults
// behind them, are one object per class, made once.
import {INHERIT} from 'mathjax-full/js/core/MmlTree/Attributes.js';

const hasOwn = (object, name) => Object.prototype.hasOwnProperty.call(object, name);

// The defaults object of each node class for each global defaults object.
const defaultsByGlobal = new Map();

function classDefaults(defaults, global) {
    let byClass = defaultsByGlobal.get(global);
    if (!byClass) {
        byClass = new Map();
        defaultsByGlobal.set(global, byClass);
    }
    let merged = byClass.get(defaults);
    if (!merged) {
        merged = Object.assign(Object.create(global), defaults);
        byClass.set(defaults, merged);
    }
    return merged;
}

export class FlatAttributes {
    constructor(defaults, global) {
        this.global = global;
        this.defaults = classDefaults(defaults, global);
        this.inherited = {};
        this.attributes = {};
    }

    lookup(name) {
        if (hasOwn(this.attributes, name))
            return this.attributes[name];
        return this.getInherited(name);
    }

    set(name, value) {
        this.attributes[name] = value;
    }

    setList(list) {
        Object.assign(this.attributes, list);
    }

    get(name) {
        const value = this.lookup(name);
        return value === INHERIT ? this.global[name] : value;
    }

    getExplicit(name) {
        return hasOwn(this.attributes, name) ? this.attributes[name] : undefined;
    }

    getList(...names) {
        const values = {};
        for (const name of names)
            values[name] = this.get(name);
        return values;
    }

    setInherited(name, value) {
        this.inherited[name] = value;
    }

    getInherited(name) {
        return hasOwn(this.inherited, name) ? this.inherited[name] : this.defaults[name];
    }

    getDefault(name) {
        return this.defaults[name];
    }

    isSet(name) {
        return hasOwn(this.attributes, name) || hasOwn(this.inherited, name);
    }

    hasDefault(name) {
        return name in this.defaults;
    }

    getExplicitNames() {
        return Object.keys(this.attributes);
    }

    getInheritedNames() {
        return Object.keys(this.inherited);
    }

    getDefaultNames() {
        return Object.keys(this.defaults);
    }

    getGlobalNames() {
        return Object.keys(this.global);
    }

    getAllAttributes() {
        return this.attributes;
    }

    getAllInherited() {
        return this.inherited;
    }

    getAllDefaults() {
        return this.defaults;
    }

    getAllGlobals() {
        return this.global;
    }
}
