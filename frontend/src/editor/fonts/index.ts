export * from './catalogue';
export * from './scripts';
export * from './normalize';
export * from './faces';
export * from './loading';
