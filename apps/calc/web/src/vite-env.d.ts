/// <reference types="vite/client" />

declare module 'virtual:command-icons' {
  /** Outline shapes by icon name: [element, attributes] on a 24 × 24 grid. */
  const shapes: Record<string, [string, Record<string, string>][]>;
  export default shapes;
}
